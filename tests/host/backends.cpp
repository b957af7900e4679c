/*
 * Puts one fixture behind either of two hosts, so the same test cases can run against a model held
 * in the test process and against a cadhost process reached over a private D-Bus. In both, start()
 * writes the fixture's drawings to a folder and builds the connector that the test talks through.
 * The remaining calls go round that connector, to read the host's state or change it from outside.
 * A start() that returned true must come first, since the connector is null until then; after
 * false, error() tells why.
 */
#include "backends.h"

#include "privatebus.h"

#include "app/faults.h"
#include "dxfload.h"
#include "dxfreader.h"
#include "dxfsave.h"
#include "host/dbus/dbushostconnector.h"
#include "host/dbus/link.h"
#include "hostplotter.h"
#include "modelstate.h"
#include "protocol.h"

#include "cadhost/model/inprocess.h"

#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonDocument>

// Paths come back in fixture order, the order in which both backends hand the drawings to their
// host.
QStringList writeDrawings(const HostFixture& f, const QString& dir)
{
    QStringList paths;
    for (const fixture::Drawing& d : f.drawings) {
        const QString path = QDir(dir).filePath(d.fileName);
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(fixture::dxfText(d));
        paths << path;
    }
    return paths;
}

namespace {

class InProcessBackend : public HostBackend
{
public:
    bool start(const HostFixture& f, const QString& dir) override
    {
        m_model = std::make_shared<cad::HostModel>();
        // Set before loading but not tested here: a fixture that isn't running still gets its
        // drawings opened in the model.
        m_model->running = f.running;
        try {
            for (const QString& path : writeDrawings(f, dir))
                cad::openDxfDrawing(*m_model, path);
        } catch (const DxfError& e) {
            m_error = e.message();
            return false;
        }
        for (const QString& spec : f.faults)
            if (!cadhost::applyFault(*m_model, spec, &m_error))
                return false;
        // As cadhost serves them: saved to their files, plotted to the
        // "PDF" device of a plot folder beside them.
        m_model->saver = cad::saveDrawing;
        m_model->plotter = std::make_shared<cadplot::HostPlotter>(cadplot::PlotterOptions{{}, dir});
        // The connector and this class share one model, so what closeDrawing() or killHost()
        // changes is seen through the connector too.
        m_connector = std::make_unique<cad::InProcessConnector>(m_model);
        return true;
    }
    QString error() const override { return m_error; }
    host::IHostConnector& connector() override { return *m_connector; }
    QJsonObject state() override { return cadhost::modelState(*m_model); }
    void closeDrawing(quint64 number) override { m_model->closeDocument(indexOf(number)); }
    void save(quint64 number) override { cad::saveDrawing(*m_model, indexOf(number)); }
    // Only the flag changes; the model stays, so state() still answers afterwards.
    void killHost() override { m_model->running = false; }

private:
    int indexOf(quint64 number) const
    {
        // Looked up afresh on every call, because callers name a drawing by its number while the
        // model's functions take a position.
        const int index = m_model->indexOf(number);
        if (index < 0)
            throw host::HostError(QStringLiteral("図面 %1 は開いていません").arg(number));
        return index;
    }

    std::shared_ptr<cad::HostModel> m_model;
    std::unique_ptr<cad::InProcessConnector> m_connector;
    QString m_error;
};

class DBusBackend : public HostBackend
{
public:
    bool start(const HostFixture& f, const QString& dir) override
    {
        if (!m_bus.isRunning()) {
            m_error = QStringLiteral("dbus-daemon: ") + m_bus.error();
            return false;
        }
        m_connection = m_bus.connect();
        // Small pages, so every case also crosses page boundaries.
        host::DBusLinkOptions options;
        // With these sizes, six entities arrive as pages of 2, 3 and 1.
        options.firstEntityPageSize = 2;
        options.entityPageSize = 3;
        options.documentPageSize = 2;
        m_connector = std::make_unique<host::DBusHostConnector>(m_connection, options);
        const QStringList paths = writeDrawings(f, dir);
        // No host is wanted, yet the start succeeds: the connector is on a live bus where no
        // cadhost was launched.
        if (!f.running)
            return true;
        // Plots go to the built-in "PDF" device, beside the drawings.
        QStringList args = paths;
        args << QStringLiteral("--plot-dir") << dir;
        for (const QString& spec : f.faults)
            args << QStringLiteral("--fault") << spec;
        if (!m_host.start(m_bus.address(), args)) {
            m_error = QStringLiteral("cadhost did not start: ") + m_host.errorOutput();
            return false;
        }
        return true;
    }
    QString error() const override { return m_error; }
    host::IHostConnector& connector() override { return *m_connector; }
    QJsonObject state() override
    {
        const QDBusMessage reply = control(cadproto::Control::ModelState, {});
        // A reply without arguments yields an empty string, which parses to an empty object, not
        // an exception.
        return QJsonDocument::fromJson(reply.arguments().value(0).toString().toUtf8()).object();
    }
    void closeDrawing(quint64 number) override { control(cadproto::Control::CloseDrawing, {qint32(number)}); }
    void save(quint64 number) override
    {
        // As long as the host works on it.
        hostdbus::exchangeLong(m_connection, QLatin1String(host::kHostProgId), cadproto::str(cadproto::kControlPath),
                               cadproto::Control::Save, {qint32(number)}, 5000, 500, nullptr);
    }
    void killHost() override { m_host.kill(m_connection); }

private:
    QDBusMessage control(const cadproto::Method& method, const QVariantList& args)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(host::kHostProgId),
                                                           cadproto::str(cadproto::kControlPath),
                                                           QLatin1String(method.interface), QLatin1String(method.name));
        call.setArguments(args);
        // Blocks until the reply comes; a D-Bus error is returned as a message, not thrown.
        return m_connection.call(call);
    }

    // Members are destroyed in reverse order, so the connector goes first and the bus outlives the
    // host process and the connection.
    PrivateBus m_bus;
    CadHostProcess m_host;
    // An unconnected placeholder until start() assigns the real one.
    QDBusConnection m_connection{QString()};
    std::unique_ptr<host::DBusHostConnector> m_connector;
    QString m_error;
};

} // namespace

// The backend is returned unstarted.
std::unique_ptr<HostBackend> makeBackend(BackendKind kind)
{
    if (kind == BackendKind::InProcess)
        return std::make_unique<InProcessBackend>();
    return std::make_unique<DBusBackend>();
}
