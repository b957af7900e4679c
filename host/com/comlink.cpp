#include "comlink.h"

#include "config/win32error.h"
#include "host/hosterror.h"

namespace hostcom {
namespace {

using host::HostError;

QString hex(HRESULT hr)
{
    return QStringLiteral("0x") + QString::number(quint32(hr), 16).toUpper().rightJustified(8, u'0');
}

QString systemText(HRESULT hr)
{
    const QString text = win32error::systemWords(DWORD(hr));
    return text.isEmpty() ? hex(hr) : text;
}

bool hostGone(HRESULT hr)
{
    switch (quint32(hr)) {
    case 0x800706BA: // RPC_S_SERVER_UNAVAILABLE
    case 0x800706BE: // RPC_S_CALL_FAILED
    case 0x800706BF: // RPC_S_CALL_FAILED_DNE
    case 0x80010108: // RPC_E_DISCONNECTED
    case 0x80010007: // RPC_E_SERVER_DIED
    case 0x80010012: // RPC_E_SERVER_DIED_DNE
    case 0x80010006: // RPC_E_CONNECTION_TERMINATED
    case 0x800401FD: // CO_E_OBJNOTCONNECTED
        return true;
    default: return false;
    }
}

// The host's words from a DISP_E_EXCEPTION; the strings are freed.
QString exceptionWords(EXCEPINFO& info)
{
    if (info.pfnDeferredFillIn)
        info.pfnDeferredFillIn(&info);
    QString words = info.bstrDescription ? fromBstr(info.bstrDescription) : QString();
    const HRESULT code = info.scode ? info.scode : HRESULT(info.wCode);
    SysFreeString(info.bstrDescription);
    SysFreeString(info.bstrSource);
    SysFreeString(info.bstrHelpFile);
    if (words.isEmpty())
        words = QStringLiteral("CAD ホストがエラーを返しました (%1)").arg(hex(code));
    return words;
}

} // namespace

const char* kindName(Kind kind)
{
    switch (kind) {
    case Kind::Application: return "Application";
    case Kind::Documents: return "Documents";
    case Kind::Document: return "Document";
    case Kind::ModelSpace: return "ModelSpace";
    case Kind::Entity: return "Entity";
    case Kind::BlockReference: return "BlockReference";
    case Kind::AttributeReference: return "AttributeReference";
    case Kind::PlotConfigurations: return "PlotConfigurations";
    case Kind::PlotConfiguration: return "PlotConfiguration";
    case Kind::Plot: return "Plot";
    case Kind::Object: break;
    }
    return "Object";
}

Args::~Args()
{
    for (VARIANT& v : m_items)
        VariantClear(&v);
}

Args& Args::value(const host::Variant& v, const DispatchFromObject& unwrap)
{
    VARIANT item;
    VariantInit(&item);
    toVariant(v, &item, unwrap);
    m_items.push_back(item);
    return *this;
}

Args& Args::object(IDispatch* dispatch)
{
    VARIANT item;
    VariantInit(&item);
    item.vt = VT_DISPATCH;
    item.pdispVal = dispatch;
    if (dispatch)
        dispatch->AddRef();
    m_items.push_back(item);
    return *this;
}

Link::Link(std::shared_ptr<ThreadCom> com, LinkSettings settings, CallCounter counter)
    : m_com(std::move(com)), m_settings(settings), m_counter(std::move(counter))
{
}

void Link::requireThread() const
{
    if (GetCurrentThreadId() != m_com->threadId())
        throw HostError(QStringLiteral("CAD ホストのオブジェクトは、接続したスレッドからしか呼べません"));
}

QString Link::callName(Kind kind, const char* member)
{
    return QLatin1String(kindName(kind)) + u'.' + QLatin1String(member);
}

QString Link::callName(Kind kind, const wchar_t* member)
{
    return QLatin1String(kindName(kind)) + u'.' + QString::fromWCharArray(member);
}

void Link::raise(HRESULT hr, const QString& call, bool cancelled)
{
    if (hostGone(hr))
        throw HostError(QStringLiteral("CAD ホストとの接続が失われました (%1)").arg(call));
    if (cancelled || hr == RPC_E_CALL_CANCELED || hr == HRESULT(0x8001011F) /* RPC_E_TIMEOUT */)
        throw HostError(QStringLiteral("CAD ホストが応答しません (%1)").arg(call));
    if (hr == RPC_E_CALL_REJECTED)
        throw HostError(QStringLiteral("CAD ホストが呼び出しを受け付けませんでした (%1)").arg(call));
    if (hr == DISP_E_UNKNOWNNAME || hr == DISP_E_MEMBERNOTFOUND)
        throw HostError(QStringLiteral("CAD ホストに %1 がありません").arg(call));
    throw HostError(QStringLiteral("CAD ホストの呼び出し %1 に失敗しました: %2 (%3)").arg(call, systemText(hr), hex(hr)));
}

DISPID Link::dispid(IDispatch* object, Kind kind, const wchar_t* member)
{
    const auto key = std::make_pair(kind, std::wstring(member));
    if (const auto it = m_ids.find(key); it != m_ids.end())
        return it->second;
    requireThread();
    count();
    DISPID id = DISPID_UNKNOWN;
    LPOLESTR name = const_cast<LPOLESTR>(member);
    m_com->beginCall(DWORD(m_settings.timeoutMs));
    const HRESULT hr = object->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
    const bool cancelled = m_com->endCall();
    if (FAILED(hr))
        raise(hr, callName(kind, member), cancelled);
    m_ids.emplace(key, id);
    return id;
}

void Link::invoke(IDispatch* object, Kind kind, const wchar_t* member, WORD flags, Args& args, VARIANT* result,
                  Wait wait)
{
    invokeId(object, kind, dispid(object, kind, member), member, flags, args, result, wait);
}

void Link::invokeId(IDispatch* object, Kind kind, DISPID id, const wchar_t* member, WORD flags, Args& args,
                    VARIANT* result, Wait wait)
{
    requireThread();
    if (!object)
        throw HostError(QStringLiteral("オブジェクトがありません (%1)").arg(callName(kind, member)));
    std::vector<VARIANT> reversed(args.items().rbegin(), args.items().rend()); // IDispatch takes them last first
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS params{reversed.data(), nullptr, UINT(reversed.size()), 0};
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        params.rgdispidNamedArgs = &named;
        params.cNamedArgs = 1;
    }
    EXCEPINFO info{};
    UINT badArgument = 0;
    count();
    m_com->beginCall(DWORD(wait == Wait::Long ? m_settings.longCallTimeoutMs : m_settings.timeoutMs));
    const HRESULT hr = object->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result, &info, &badArgument);
    const bool cancelled = m_com->endCall();
    if (SUCCEEDED(hr))
        return;
    if (hr == DISP_E_EXCEPTION)
        throw HostError(exceptionWords(info));
    raise(hr, callName(kind, member), cancelled);
}

void Link::probeAdditions(IDispatch* application)
{
    for (const AdditionInfo& a : kAdditions) {
        requireThread();
        count();
        DISPID id = DISPID_UNKNOWN;
        LPOLESTR name = const_cast<LPOLESTR>(a.probeName);
        m_com->beginCall(DWORD(m_settings.timeoutMs));
        const HRESULT hr = application->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
        const bool cancelled = m_com->endCall();
        if (SUCCEEDED(hr)) {
            m_offered |= 1u << unsigned(a.which);
            m_ids.emplace(std::make_pair(Kind::Application, std::wstring(a.probeName)), id);
        } else if (hr != DISP_E_UNKNOWNNAME && hr != DISP_E_MEMBERNOTFOUND) {
            raise(hr, callName(Kind::Application, a.probeName), cancelled);
        }
    }
}

} // namespace hostcom
