#include "comobjects.h"

namespace hostcom {

using host::HostError;
using host::Variant;

namespace {

IID iidOf(host::InterfaceId id)
{
    IID iid{};
    const QString text = QLatin1String(host::interfaceInfo(id).guid);
    if (FAILED(IIDFromString(reinterpret_cast<LPCOLESTR>(text.utf16()), &iid)))
        throw HostError(QStringLiteral("インターフェース ID %1 を読めません").arg(text));
    return iid;
}

template <class T>
std::shared_ptr<T> make(const std::shared_ptr<Link>& link, ComPtr<IDispatch> dispatch, Kind kind, const char* what)
{
    if (!dispatch)
        throw HostError(QStringLiteral("CAD ホストがオブジェクトを返しませんでした (%1)").arg(Link::callName(kind, what)));
    return std::make_shared<T>(link, std::move(dispatch));
}

ComPtr<IDispatch> dispatchOf(const VARIANT& v, Kind kind, const wchar_t* what)
{
    if (v.vt == VT_DISPATCH && v.pdispVal)
        return ComPtr<IDispatch>::share(v.pdispVal);
    if (v.vt == VT_UNKNOWN && v.punkVal) {
        ComPtr<IDispatch> d;
        if (SUCCEEDED(v.punkVal->QueryInterface(IID_IDispatch, d.putVoid())))
            return d;
    }
    throw HostError(QStringLiteral("CAD ホストの応答がオブジェクトではありません (%1)").arg(Link::callName(kind, what)));
}

} // namespace

QString sentWithoutOutcome()
{
    return QStringLiteral("送信しました (ホストは結果を返しません)");
}

Variant ComObject::decode(const VARIANT& value) const
{
    const std::shared_ptr<Link> link = m_link;
    return fromVariant(value, [link](ComPtr<IDispatch> d) -> host::ObjectRef {
        return std::make_shared<AnyObject>(link, std::move(d));
    });
}

Args& ComObject::add(Args& args, const Variant& value) const
{
    return args.value(value, [](const host::ObjectRef& object) {
        const auto* ours = dynamic_cast<const ComObject*>(object.get());
        if (!ours)
            throw HostError(QStringLiteral("このホストのオブジェクトではありません"));
        return ComPtr<IDispatch>::share(ours->dispatch());
    });
}

Variant ComObject::get(const wchar_t* name)
{
    Args none;
    VariantValue result;
    m_link->invoke(dispatch(), m_kind, name, DISPATCH_PROPERTYGET, none, result.put());
    return decode(result.get());
}

ComPtr<IDispatch> ComObject::getObject(const wchar_t* name, Args args, WORD flags)
{
    VariantValue result;
    m_link->invoke(dispatch(), m_kind, name, flags, args, result.put());
    return dispatchOf(result.get(), m_kind, name);
}

Variant ComObject::call(const wchar_t* name, Args args, Wait wait)
{
    VariantValue result;
    m_link->invoke(dispatch(), m_kind, name, DISPATCH_METHOD, args, result.put(), wait);
    return decode(result.get());
}

void ComObject::callVoid(const wchar_t* name, Args args, Wait wait)
{
    VariantValue result;
    m_link->invoke(dispatch(), m_kind, name, DISPATCH_METHOD, args, result.put(), wait);
}

void ComObject::put(const wchar_t* name, Args args)
{
    m_link->invoke(dispatch(), m_kind, name, DISPATCH_PROPERTYPUT, args, nullptr);
}

host::ObjectRef ComObject::queryFace(host::InterfaceId id)
{
    const IID iid = iidOf(id);
    ComPtr<IDispatch> face = m_link->query<IDispatch>(dispatch(), iid, m_kind, "QueryInterface");
    if (!face)
        return nullptr;
    switch (id) {
    case host::InterfaceId::Application: return std::make_shared<ApplicationProxy>(m_link, std::move(face));
    case host::InterfaceId::BlockReference: return std::make_shared<BlockReferenceProxy>(m_link, std::move(face));
    case host::InterfaceId::AttributeReference: return std::make_shared<AttributeProxy>(m_link, std::move(face));
    }
    return nullptr;
}

ComPtr<IDispatch> Elements::at(Link& link, IDispatch* collection, Kind kind, qint32 index)
{
    if (!m_tried)
        enumerate(link, collection, kind);
    if (index < 0 || size_t(index) >= m_items.size())
        return {};
    return m_items[size_t(index)];
}

void Elements::enumerate(Link& link, IDispatch* collection, Kind kind)
{
    m_tried = true;
    VariantValue got;
    Args none;
    try {
        link.invokeId(collection, kind, DISPID_NEWENUM, L"_NewEnum", DISPATCH_METHOD | DISPATCH_PROPERTYGET, none,
                      got.put());
    } catch (const HostError&) {
        return; // no enumeration: Item asks for each element
    }
    const VARIANT& e = got.get();
    IUnknown* unknown = e.vt == VT_UNKNOWN ? e.punkVal : e.vt == VT_DISPATCH ? e.pdispVal : nullptr;
    if (!unknown)
        return;
    ComPtr<IEnumVARIANT> items = link.query<IEnumVARIANT>(unknown, IID_IEnumVARIANT, kind, "_NewEnum");
    if (!items)
        return;
    const ULONG chunk = ULONG(qMax(1, link.settings().enumerationChunk));
    std::vector<VARIANT> batch(chunk);
    for (;;) {
        for (VARIANT& v : batch)
            VariantInit(&v);
        ULONG fetched = 0;
        link.count();
        const HRESULT hr = items->Next(chunk, batch.data(), &fetched);
        if (FAILED(hr))
            Link::raise(hr, Link::callName(kind, "_NewEnum.Next"), false);
        for (ULONG i = 0; i < fetched && i < chunk; ++i) {
            VARIANT& v = batch[i];
            ComPtr<IDispatch> d;
            if (v.vt == VT_DISPATCH)
                d = ComPtr<IDispatch>::share(v.pdispVal);
            else if (v.vt == VT_UNKNOWN && v.punkVal)
                v.punkVal->QueryInterface(IID_IDispatch, d.putVoid());
            VariantClear(&v);
            if (!d) { // an element that is no object: the rest come from Item
                for (ULONG j = i + 1; j < fetched; ++j)
                    VariantClear(&batch[j]);
                return;
            }
            m_items.push_back(std::move(d));
        }
        if (hr == S_FALSE || fetched < chunk)
            return;
    }
}

std::shared_ptr<host::IAcadDocuments> ApplicationProxy::Documents()
{
    return make<DocumentsProxy>(m_link, getObject(L"Documents"), m_kind, "Documents");
}

std::shared_ptr<host::IAcadDocument> ApplicationProxy::ActiveDocument()
{
    return make<DocumentProxy>(m_link, getObject(L"ActiveDocument"), m_kind, "ActiveDocument");
}

void ApplicationProxy::setActiveDocument(const std::shared_ptr<host::IAcadDocument>& doc)
{
    const auto* ours = dynamic_cast<const ComObject*>(doc.get());
    if (!ours)
        throw HostError(QStringLiteral("図面ではありません"));
    put(L"ActiveDocument", std::move(Args().object(ours->dispatch())));
}

void ApplicationProxy::ZoomWindow(const Variant& lowerLeft, const Variant& upperRight)
{
    Args args;
    add(args, lowerLeft);
    add(args, upperRight);
    callVoid(L"ZoomWindow", std::move(args));
}

std::shared_ptr<host::IAcadDocument> DocumentsProxy::Item(const Variant& index)
{
    if (index.kind() == Variant::Kind::Int)
        if (ComPtr<IDispatch> d = m_elements.at(*m_link, dispatch(), m_kind, index.toInt()))
            return std::make_shared<DocumentProxy>(m_link, std::move(d));
    Args args;
    add(args, index);
    return make<DocumentProxy>(m_link, getObject(L"Item", std::move(args), DISPATCH_METHOD), m_kind, "Item");
}

std::shared_ptr<host::IAcadEntity> ModelSpaceProxy::Item(const Variant& index)
{
    if (index.kind() == Variant::Kind::Int)
        if (ComPtr<IDispatch> d = m_elements.at(*m_link, dispatch(), m_kind, index.toInt()))
            return std::make_shared<EntityProxy>(m_link, std::move(d));
    Args args;
    add(args, index);
    return make<EntityProxy>(m_link, getObject(L"Item", std::move(args), DISPATCH_METHOD), m_kind, "Item");
}

void AttributeProxy::setTextString(const QString& text)
{
    host::requireStorableText(text);
    put(L"TextString", std::move(Args().text(text)));
}

std::shared_ptr<host::IAcadPlotConfiguration> PlotConfigurationsProxy::Item(const Variant& index)
{
    Args args;
    add(args, index);
    return make<PlotConfigurationProxy>(m_link, getObject(L"Item", std::move(args), DISPATCH_METHOD), m_kind, "Item");
}

std::shared_ptr<host::IAcadPlotConfiguration> PlotConfigurationsProxy::Add(const QString& name,
                                                                           const Variant& modelType)
{
    Args args;
    args.text(name);
    add(args, modelType);
    return make<PlotConfigurationProxy>(m_link, getObject(L"Add", std::move(args), DISPATCH_METHOD), m_kind, "Add");
}

Variant PlotConfigurationProxy::GetPlotDeviceNames()
{
    // A host without the device lists has no devices of its own to add.
    if (!m_link->offers(Addition::PlotDevices))
        return Variant(host::VariantArray{});
    return call(L"GetPlotDeviceNames");
}

Variant PlotConfigurationProxy::GetCanonicalMediaNames()
{
    if (!m_link->offers(Addition::PlotDevices))
        return Variant(host::VariantArray{});
    return call(L"GetCanonicalMediaNames");
}

Variant PlotProxy::PlotToDevice(const Variant& configName)
{
    Args args;
    add(args, configName);
    return call(L"PlotToDevice", std::move(args), Wait::Long);
}

QString PlotProxy::LastOutcome()
{
    if (!m_link->offers(Addition::PlotOutcome))
        return IAcadPlot::LastOutcome();
    return getText(L"LastOutcome");
}

} // namespace hostcom
