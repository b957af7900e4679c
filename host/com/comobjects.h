#pragma once

// The automation objects of the COM link: each holds the host's IDispatch
// for one object and calls it by name. Objects reached by interface query
// (application, block reference, attribute reference) hold the interface
// the query gave.

#include "comlink.h"

#include "host/automation.h"

namespace hostcom {

class ComObject
{
public:
    ComObject(std::shared_ptr<Link> link, ComPtr<IDispatch> dispatch, Kind kind)
        : m_link(std::move(link)), m_dispatch(std::move(dispatch)), m_kind(kind) {}
    virtual ~ComObject() = default;
    IDispatch* dispatch() const { return m_dispatch.get(); }

protected:
    host::Variant get(const wchar_t* name);
    QString getText(const wchar_t* name) { return get(name).toText(); }
    qint32 getInt(const wchar_t* name) { return get(name).toInt(); }
    ComPtr<IDispatch> getObject(const wchar_t* name, Args args = {}, WORD flags = DISPATCH_PROPERTYGET);
    host::Variant call(const wchar_t* name, Args args = {}, Wait wait = Wait::Short);
    void put(const wchar_t* name, Args args);
    void callVoid(const wchar_t* name, Args args = {}, Wait wait = Wait::Short);
    // The interface the host gives for id, as our object for it; null when refused.
    host::ObjectRef queryFace(host::InterfaceId id);

    host::Variant decode(const VARIANT& value) const;
    Args& add(Args& args, const host::Variant& value) const;

    // Declared first: the interface below is released before the link goes.
    std::shared_ptr<Link> m_link;
    ComPtr<IDispatch> m_dispatch;
    Kind m_kind;
};

// An object met in a Variant (an array's element): only its interfaces are known.
class AnyObject final : public host::HostObject, public ComObject
{
public:
    AnyObject(std::shared_ptr<Link> link, ComPtr<IDispatch> dispatch)
        : ComObject(std::move(link), std::move(dispatch), Kind::Object) {}
    host::ObjectRef queryInterface(host::InterfaceId id) override { return queryFace(id); }
};

// The elements of a collection, taken through _NewEnum and IEnumVARIANT::Next
// many at a time on the first Item; Item of an index past them (or of a host
// without enumeration) asks the host.
class Elements
{
public:
    // The element at index, or null when the enumeration did not reach it.
    ComPtr<IDispatch> at(Link& link, IDispatch* collection, Kind kind, qint32 index);

private:
    void enumerate(Link& link, IDispatch* collection, Kind kind);
    bool m_tried = false;
    std::vector<ComPtr<IDispatch>> m_items;
};

class ApplicationProxy final : public host::IAcadApplication, public ComObject
{
public:
    ApplicationProxy(std::shared_ptr<Link> link, ComPtr<IDispatch> dispatch)
        : ComObject(std::move(link), std::move(dispatch), Kind::Application) {}
    host::ObjectRef queryInterface(host::InterfaceId id) override { return queryFace(id); }
    std::shared_ptr<host::IAcadDocuments> Documents() override;
    std::shared_ptr<host::IAcadDocument> ActiveDocument() override;
    void setActiveDocument(const std::shared_ptr<host::IAcadDocument>& doc) override;
    void ZoomWindow(const host::Variant& lowerLeft, const host::Variant& upperRight) override;
};

class DocumentsProxy final : public host::IAcadDocuments, public ComObject
{
public:
    DocumentsProxy(std::shared_ptr<Link> link, ComPtr<IDispatch> dispatch)
        : ComObject(std::move(link), std::move(dispatch), Kind::Documents) {}
    host::ObjectRef queryInterface(host::InterfaceId id) override { return queryFace(id); }
    qint32 Count() override { return getInt(L"Count"); }
    std::shared_ptr<host::IAcadDocument> Item(const host::Variant& index) override;

private:
    Elements m_elements;
};

class DocumentProxy final : public host::IAcadDocument, public ComObject
{
public:
    DocumentProxy(std::shared_ptr<Link> link, ComPtr<IDispatch> dispatch)
        : ComObject(std::move(link), std::move(dispatch), Kind::Document) {}
    host::ObjectRef queryInterface(host::InterfaceId id) override { return queryFace(id); }
    host::Variant GetVariable(const QString& name) override;
    std::shared_ptr<host::IAcadModelSpace> ModelSpace() override;
    std::shared_ptr<host::IAcadPlotConfigurations> PlotConfigurations() override;
    std::shared_ptr<host::IAcadPlot> Plot() override;
    void Regen(qint32 which) override;
    host::CommandOutcome SendCommand(const QString& text) override;
    void Activate() override { callVoid(L"Activate"); }
    QByteArray Preview(const QString& device, const QString& paper, const QString& styleTable, double scale,
                       qint32 width, qint32 height, const QString& layout = QString()) override;
    QStringList Layouts() override;
};

class ModelSpaceProxy final : public host::IAcadModelSpace, public ComObject
{
public:
    ModelSpaceProxy(std::shared_ptr<Link> link, ComPtr<IDispatch> dispatch)
        : ComObject(std::move(link), std::move(dispatch), Kind::ModelSpace) {}
    host::ObjectRef queryInterface(host::InterfaceId id) override { return queryFace(id); }
    qint32 Count() override { return getInt(L"Count"); }
    std::shared_ptr<host::IAcadEntity> Item(const host::Variant& index) override;

private:
    Elements m_elements;
};

class EntityProxy final : public host::IAcadEntity, public ComObject
{
public:
    EntityProxy(std::shared_ptr<Link> link, ComPtr<IDispatch> dispatch)
        : ComObject(std::move(link), std::move(dispatch), Kind::Entity) {}
    host::ObjectRef queryInterface(host::InterfaceId id) override { return queryFace(id); }
    QString EntityName() override { return getText(L"EntityName"); }
};

class BlockReferenceProxy final : public host::IAcadBlockReference, public ComObject
{
public:
    BlockReferenceProxy(std::shared_ptr<Link> link, ComPtr<IDispatch> dispatch)
        : ComObject(std::move(link), std::move(dispatch), Kind::BlockReference) {}
    host::ObjectRef queryInterface(host::InterfaceId id) override { return queryFace(id); }
    QString EntityName() override { return getText(L"EntityName"); }
    QString Name() override { return getText(L"Name"); }
    bool HasAttributes() override { return get(L"HasAttributes").toBool(); }
    host::Variant GetAttributes() override { return call(L"GetAttributes"); }
};

class AttributeProxy final : public host::IAcadAttributeReference, public ComObject
{
public:
    AttributeProxy(std::shared_ptr<Link> link, ComPtr<IDispatch> dispatch)
        : ComObject(std::move(link), std::move(dispatch), Kind::AttributeReference) {}
    host::ObjectRef queryInterface(host::InterfaceId id) override { return queryFace(id); }
    QString TagString() override { return getText(L"TagString"); }
    QString TextString() override { return getText(L"TextString"); }
    void setTextString(const QString& text) override;
    void Update() override { callVoid(L"Update"); }
};

class PlotConfigurationsProxy final : public host::IAcadPlotConfigurations, public ComObject
{
public:
    PlotConfigurationsProxy(std::shared_ptr<Link> link, ComPtr<IDispatch> dispatch)
        : ComObject(std::move(link), std::move(dispatch), Kind::PlotConfigurations) {}
    host::ObjectRef queryInterface(host::InterfaceId id) override { return queryFace(id); }
    qint32 Count() override { return getInt(L"Count"); }
    std::shared_ptr<host::IAcadPlotConfiguration> Item(const host::Variant& index) override;
    std::shared_ptr<host::IAcadPlotConfiguration> Add(const QString& name, const host::Variant& modelType) override;
};

class PlotConfigurationProxy final : public host::IAcadPlotConfiguration, public ComObject
{
public:
    PlotConfigurationProxy(std::shared_ptr<Link> link, ComPtr<IDispatch> dispatch)
        : ComObject(std::move(link), std::move(dispatch), Kind::PlotConfiguration) {}
    host::ObjectRef queryInterface(host::InterfaceId id) override { return queryFace(id); }
    void RefreshPlotDeviceInfo() override { callVoid(L"RefreshPlotDeviceInfo"); }
    host::Variant GetPlotStyleTableNames() override { return call(L"GetPlotStyleTableNames"); }
    host::Variant GetPlotDeviceNames() override;
    host::Variant GetCanonicalMediaNames() override;
    QString ConfigName() override { return getText(L"ConfigName"); }
    void setConfigName(const QString& name) override { put(L"ConfigName", std::move(Args().text(name))); }
    void setCanonicalMediaName(const QString& name) override
    {
        put(L"CanonicalMediaName", std::move(Args().text(name)));
    }
    void setStyleSheet(const QString& name) override { put(L"StyleSheet", std::move(Args().text(name))); }
    void setPlotType(qint32 type) override { put(L"PlotType", std::move(Args().integer(type))); }
    void setCenterPlot(bool centre) override { put(L"CenterPlot", std::move(Args().boolean(centre))); }
    void setUseStandardScale(bool standard) override
    {
        put(L"UseStandardScale", std::move(Args().boolean(standard)));
    }
    void SetCustomScale(double numerator, double denominator) override
    {
        callVoid(L"SetCustomScale", std::move(Args().real(numerator).real(denominator)));
    }
};

class PlotProxy final : public host::IAcadPlot, public ComObject
{
public:
    PlotProxy(std::shared_ptr<Link> link, ComPtr<IDispatch> dispatch)
        : ComObject(std::move(link), std::move(dispatch), Kind::Plot) {}
    host::ObjectRef queryInterface(host::InterfaceId id) override { return queryFace(id); }
    host::Variant PlotToDevice(const host::Variant& configName) override;
    QString LastOutcome() override;
};

// What a host that tells no outcomes is said to have done with a command text.
QString sentWithoutOutcome();

} // namespace hostcom
