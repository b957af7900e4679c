#include "drawingloader.h"

#include "dxfreader.h"

#include <QMetaObject>

namespace cadhost {

DrawingLoader::DrawingLoader(std::shared_ptr<cad::HostModel> model, qint64 maxBytes, QObject* parent)
    : QObject(parent), m_model(std::move(model)), m_maxBytes(maxBytes)
{
    // One at a time: each load holds a few times its file's size in memory.
    m_pool.setMaxThreadCount(1);
}

DrawingLoader::~DrawingLoader()
{
    m_pool.clear();
    m_pool.waitForDone();
}

bool DrawingLoader::stop(int graceMs)
{
    m_pool.clear();
    return m_pool.waitForDone(graceMs);
}

void DrawingLoader::open(const QString& path, Done done)
{
    m_pool.start([this, path, done = std::move(done)] {
        auto loaded = std::make_shared<cad::LoadedDrawing>();
        QString error;
        try {
            *loaded = cad::loadDxfDrawing(path, m_maxBytes);
        } catch (const DxfError& e) {
            error = QStringLiteral("cannot open %1").arg(e.message());
        } catch (const std::bad_alloc&) {
            error = QStringLiteral("cannot open %1: out of memory").arg(path);
        }
        // Queued to this object's thread, which owns the model; dropped if
        // the loader is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, loaded, error, done] {
                if (!error.isEmpty()) {
                    done(error);
                    return;
                }
                cad::openLoadedDrawing(*m_model, std::move(*loaded));
                done(int(m_model->documents.size()) - 1);
            },
            Qt::QueuedConnection);
    });
}

} // namespace cadhost
