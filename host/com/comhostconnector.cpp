#include "comhostconnector.h"

#include "comobjects.h"

namespace host {

using hostcom::ComPtr;

namespace {

QString hex(HRESULT hr)
{
    return QStringLiteral("0x") + QString::number(quint32(hr), 16).toUpper().rightJustified(8, u'0');
}

IID applicationIid()
{
    IID iid{};
    const QString text = QLatin1String(interfaceInfo(InterfaceId::Application).guid);
    CLSIDFromString(reinterpret_cast<LPCOLESTR>(text.utf16()), &iid);
    return iid;
}

} // namespace

ComHostConnector::ComHostConnector(ComLinkOptions options)
    : m_options(std::move(options)), m_calls(std::make_shared<std::atomic<qint64>>(0))
{
}

ComHostConnector::~ComHostConnector() = default;

Attachment ComHostConnector::attach()
{
    Attachment a;
    auto com = hostcom::ThreadCom::current();
    if (!m_com)
        m_com = com;

    CLSID clsid{};
    HRESULT hr = CLSIDFromProgID(reinterpret_cast<LPCOLESTR>(m_options.progId.utf16()), &clsid);
    if (FAILED(hr)) {
        a.cause = QStringLiteral("CAD ホストの ProgID %1 が登録されていません (%2)。ホストをインストールするか、"
                                 "試験用に cadhost.exe --register で登録してください")
                      .arg(m_options.progId, hex(hr));
        return a;
    }

    hostcom::LinkSettings settings;
    settings.timeoutMs = qMax(1, m_options.timeoutMs);
    settings.longCallTimeoutMs = qMax(0, m_options.longCallTimeoutMs);
    settings.enumerationChunk = qMax(1, m_options.enumerationChunk);
    auto link = std::make_shared<hostcom::Link>(com, settings, m_calls);

    ComPtr<IUnknown> running;
    link->count();
    hr = GetActiveObject(clsid, nullptr, running.put());
    if (FAILED(hr) || !running) {
        // MK_E_UNAVAILABLE: no such object in the table (the host is never started for us).
        a.cause = QStringLiteral("CAD ホスト (%1) が動いていません (%2)。図面を開いたホストを起動してください")
                      .arg(m_options.progId, hex(hr));
        return a;
    }
    ComPtr<IDispatch> application =
        link->query<IDispatch>(running.get(), applicationIid(), hostcom::Kind::Application, "QueryInterface");
    if (!application) {
        a.status = AttachStatus::Refused;
        return a;
    }
    link->probeAdditions(application.get());
    a.status = AttachStatus::Attached;
    a.app = std::make_shared<hostcom::ApplicationProxy>(std::move(link), std::move(application));
    return a;
}

} // namespace host
