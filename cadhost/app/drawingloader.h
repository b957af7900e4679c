#pragma once

// Control.OpenDrawing without blocking the bus: the file is read and parsed
// on a worker thread, and the finished drawing joins the model in the
// thread that owns the loader (the service's), between two calls.

#include "cadhost/dxfload.h"

#include <QObject>
#include <QThreadPool>

#include <functional>
#include <memory>
#include <variant>

namespace cadhost {

class DrawingLoader : public QObject
{
    Q_OBJECT
public:
    // The drawing's index in the model, or the error to answer.
    using Done = std::function<void(std::variant<int, QString> outcome)>;

    DrawingLoader(std::shared_ptr<cad::HostModel> model, qint64 maxBytes, QObject* parent = nullptr);
    // Drops loads not yet started and waits for the one under way.
    ~DrawingLoader() override;
    // The host quits: drops loads not yet started and waits at most graceMs
    // for the one under way (a load writes nothing, so it may be left to end
    // with the process). False when it still runs: the process must then
    // end without running the destructor, which would wait.
    bool stop(int graceMs);

    // One load at a time, in the order asked; done runs in the loader's thread.
    void open(const QString& path, Done done);

private:
    std::shared_ptr<cad::HostModel> m_model;
    qint64 m_maxBytes;
    QThreadPool m_pool;
};

} // namespace cadhost
