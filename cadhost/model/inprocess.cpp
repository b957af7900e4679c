/*
 * Answers the host's automation interfaces from a HostModel held in memory. Objects that belong to
 * a drawing hold a Session, a shared pointer to the Document and, for items in a list, a position;
 * they read and write the model directly, so two objects for the same item see the same state.
 * Calls pass through Session::call, which counts them and throws once the host is gone, and work
 * on a drawing also needs it to be open. Objects are made anew for each request, so identity lies
 * in the Document, not in the object's address. The free functions at the end attach to a model or
 * run only the opening part of a call.
 */
#include "inprocess.h"

#include "commandhost.h"
#include "plotbackend.h"

namespace cad {
namespace {

using host::HostError;
using host::InterfaceId;
using host::ObjectRef;
using host::Variant;

// Access to the model, copied by value into each automation object. The copies point to one
// HostModel, so the call counter and the running flag are common to them all.
class Session
{
public:
    explicit Session(std::shared_ptr<HostModel> model) : m_model(std::move(model)) {}

    // Every automation call passes here, so a test can make the host vanish
    // at a chosen call.
    HostModel& call() const
    {
        HostModel& m = *m_model;
        // The count goes up before the test, and a failing call counts too. With failAfterCalls at
        // 2, two calls pass and the third raises calls to 3 and throws; 0 makes the first call
        // fail, and a negative value turns the limit off.
        ++m.calls;
        if (!m.running || (m.failAfterCalls >= 0 && m.calls > m.failAfterCalls))
            throw HostError(QStringLiteral("CAD ホストとの接続が失われました"));
        return m;
    }
    // Gives the model without counting a call or testing that it still runs, so it belongs after
    // call() in the same request.
    const std::shared_ptr<HostModel>& model() const { return m_model; }

    // A flag, not a search: this runs on every call of a model-space scan.
    void requireOpen(const std::shared_ptr<Document>& doc) const
    {
        if (doc->closed)
            throw HostError(QStringLiteral("図面 %1 は閉じられています").arg(doc->name));
    }
    // A call on an object of an open drawing.
    void callOn(const std::shared_ptr<Document>& doc) const
    {
        // The connection is tested first: when the host is gone and the drawing is closed, the
        // caller hears about the lost host.
        call();
        requireOpen(doc);
    }

private:
    std::shared_ptr<HostModel> m_model;
};

// Turns a caller's index into a zero-based position, or throws HostError. With a count of 3, 0 to
// 2 pass while -1 and 3 are refused; an empty list refuses every index.
qint32 checkedIndex(const Variant& index, qsizetype count)
{
    const qint32 i = index.toInt();
    if (i < 0 || i >= count)
        throw HostError(QStringLiteral("インデックス %1 は範囲外です").arg(i));
    return i;
}

// One attribute, found by entity and attribute position on each access and not through a stored
// reference, which a growing list could leave dangling. Both positions must go on naming the same
// items while the object is in use.
class AttributeObject : public host::IAcadAttributeReference, public std::enable_shared_from_this<AttributeObject>
{
public:
    AttributeObject(Session s, std::shared_ptr<Document> doc, qsizetype entity, qsizetype index)
        : m_s(std::move(s)), m_doc(std::move(doc)), m_entity(entity), m_index(index) {}

    ObjectRef queryInterface(InterfaceId id) override
    {
        m_s.call();
        // attr() is reached only when the id matches, so a closed drawing throws for the attribute
        // interface but gives null for any other id.
        if (id == InterfaceId::AttributeReference && !attr().refusesInterface)
            return shared_from_this();
        return nullptr;
    }
    QString TagString() override { m_s.call(); return attr().tag; }
    QString TextString() override { m_s.call(); return attr().text; }
    void setTextString(const QString& text) override
    {
        m_s.call();
        writeAttributeText(attr(), text);
    }
    // Draws nothing; the request is only counted on the attribute.
    void Update() override { m_s.call(); ++attr().updates; }

private:
    // Tests on each access that the drawing is open, since it may have been closed after this
    // object was handed out. Use the reference within the current call only.
    Attribute& attr()
    {
        m_s.requireOpen(m_doc);
        return m_doc->modelSpace[m_entity].attributes[m_index];
    }
    Session m_s;
    std::shared_ptr<Document> m_doc;
    qsizetype m_entity;
    qsizetype m_index;
};

// One model-space entity by position. Items of every kind are handed out as this class, so
// queryInterface, not the C++ type, tells a caller whether the entity may be used as a block
// reference.
class EntityObject : public host::IAcadBlockReference, public std::enable_shared_from_this<EntityObject>
{
public:
    EntityObject(Session s, std::shared_ptr<Document> doc, qsizetype index)
        : m_s(std::move(s)), m_doc(std::move(doc)), m_index(index) {}

    ObjectRef queryInterface(InterfaceId id) override
    {
        m_s.call();
        const Entity& e = entity();
        // All the conditions must hold: an insert whose objectName differs from AcDbBlockReference
        // gets null, as does one that is set to refuse.
        if (id == InterfaceId::BlockReference && e.isInsert()
            && e.objectName == QLatin1String("AcDbBlockReference") && !e.refusesBlockReference)
            return shared_from_this();
        return nullptr;
    }
    QString EntityName() override { m_s.call(); return entity().objectName; }
    QString Name() override { m_s.call(); return entity().blockName; }
    bool HasAttributes() override { m_s.call(); return entity().hasAttributes; }
    Variant GetAttributes() override
    {
        m_s.call();
        const Entity& e = entity();
        // Tested before the array is built, so bounds that do not fit end in HostError and never
        // in a partly filled array.
        if (!host::VariantArray::boundsFit(e.attributesLowerBound, e.attributes.size()))
            throw HostError(QStringLiteral("属性の配列の上限が範囲外です"));
        host::VariantArray a;
        // The lower bound comes from the entity and need not be 0, so callers have to read it.
        // With a lower bound of 1 and two attributes, callers see 1 and 2, while the objects still
        // address the model by positions 0 and 1.
        a.lowerBound = e.attributesLowerBound;
        for (qsizetype i = 0; i < e.attributes.size(); ++i)
            a.items.emplace_back(ObjectRef(std::make_shared<AttributeObject>(m_s, m_doc, m_index, i)));
        return Variant(std::move(a));
    }

private:
    const Entity& entity() const
    {
        m_s.requireOpen(m_doc);
        return m_doc->modelSpace[m_index];
    }
    Session m_s;
    std::shared_ptr<Document> m_doc;
    qsizetype m_index;
};

class ModelSpaceObject : public host::IAcadModelSpace
{
public:
    ModelSpaceObject(Session s, std::shared_ptr<Document> doc) : m_s(std::move(s)), m_doc(std::move(doc)) {}
    ObjectRef queryInterface(InterfaceId) override { m_s.call(); return nullptr; }
    qint32 Count() override
    {
        m_s.callOn(m_doc);
        return qint32(m_doc->modelSpace.size());
    }
    std::shared_ptr<host::IAcadEntity> Item(const Variant& index) override
    {
        m_s.callOn(m_doc);
        // The index is checked against the list as it is now. The new object keeps only the
        // position; nothing of the entity is read until a caller asks.
        return std::make_shared<EntityObject>(m_s, m_doc, checkedIndex(index, m_doc->modelSpace.size()));
    }

private:
    Session m_s;
    std::shared_ptr<Document> m_doc;
};

// Wraps names as a Variant array. No names give an array without items, not an empty Variant, so
// callers can loop over the result either way.
Variant texts(const QStringList& names)
{
    host::VariantArray a;
    for (const QString& name : names)
        a.items.emplace_back(name);
    return Variant(std::move(a));
}

// One plot configuration by position. The setters store what they are given without checking that
// the device, paper or style sheet exists; only SetCustomScale refuses values.
class PlotConfigurationObject : public host::IAcadPlotConfiguration
{
public:
    PlotConfigurationObject(Session s, std::shared_ptr<Document> doc, qsizetype index)
        : m_s(std::move(s)), m_doc(std::move(doc)), m_index(index) {}
    ObjectRef queryInterface(InterfaceId) override { m_s.call(); return nullptr; }
    void RefreshPlotDeviceInfo() override
    {
        HostModel& m = m_s.call();
        // config() comes before the plotter's refresh, so a closed drawing throws before any
        // device is read again. Without a plotter only this counter moves.
        ++config().deviceRefreshes;
        if (m.plotter)
            m.plotter->refresh();
    }
    Variant GetPlotStyleTableNames() override
    {
        HostModel& m = m_s.call();
        // A plotter's own tables replace the model's list; the two are not merged.
        return texts(m.plotter ? m.plotter->styleTables() : m.plotStyleTables);
    }
    Variant GetPlotDeviceNames() override
    {
        HostModel& m = m_s.call();
        return texts(m.plotter ? m.plotter->devices() : QStringList());
    }
    Variant GetCanonicalMediaNames() override
    {
        HostModel& m = m_s.call();
        // Papers depend on the device the configuration names at this moment, so a caller has to
        // set ConfigName before asking for them.
        const QString device = config().configName;
        return texts(m.plotter ? m.plotter->papers(device) : QStringList());
    }
    QString ConfigName() override { m_s.call(); return config().configName; }
    void setConfigName(const QString& v) override { m_s.call(); config().configName = v; }
    void setCanonicalMediaName(const QString& v) override { m_s.call(); config().canonicalMediaName = v; }
    void setStyleSheet(const QString& v) override { m_s.call(); config().styleSheet = v; }
    void setPlotType(qint32 v) override { m_s.call(); config().plotType = v; }
    void setCenterPlot(bool v) override { m_s.call(); config().centerPlot = v; }
    void setUseStandardScale(bool v) override { m_s.call(); config().useStandardScale = v; }
    void SetCustomScale(double numerator, double denominator) override
    {
        m_s.call();
        // Tested before either value is stored, so a refused scale leaves the earlier pair whole.
        if (numerator <= 0 || denominator <= 0)
            throw HostError(QStringLiteral("尺度が正しくありません"));
        config().scaleNumerator = numerator;
        config().scaleDenominator = denominator;
    }

private:
    PlotConfiguration& config()
    {
        m_s.requireOpen(m_doc);
        return m_doc->plotConfigurations[m_index];
    }
    Session m_s;
    std::shared_ptr<Document> m_doc;
    qsizetype m_index;
};

class PlotConfigurationsObject : public host::IAcadPlotConfigurations
{
public:
    PlotConfigurationsObject(Session s, std::shared_ptr<Document> doc) : m_s(std::move(s)), m_doc(std::move(doc)) {}
    ObjectRef queryInterface(InterfaceId) override { m_s.call(); return nullptr; }
    qint32 Count() override
    {
        m_s.callOn(m_doc);
        return qint32(m_doc->plotConfigurations.size());
    }
    std::shared_ptr<host::IAcadPlotConfiguration> Item(const Variant& index) override
    {
        m_s.callOn(m_doc);
        return std::make_shared<PlotConfigurationObject>(
            m_s, m_doc, checkedIndex(index, m_doc->plotConfigurations.size()));
    }
    // The configuration goes to the end of the list and the returned object points at it: with two
    // already there it gets position 2. Names are not compared, so adding a name twice makes two
    // entries.
    std::shared_ptr<host::IAcadPlotConfiguration> Add(const QString& name, const Variant& modelType) override
    {
        m_s.callOn(m_doc);
        PlotConfiguration pc;
        pc.name = name;
        pc.modelType = modelType.toInt();
        m_doc->plotConfigurations.append(pc);
        return std::make_shared<PlotConfigurationObject>(m_s, m_doc, m_doc->plotConfigurations.size() - 1);
    }

private:
    Session m_s;
    std::shared_ptr<Document> m_doc;
};

class PlotObject : public host::IAcadPlot
{
public:
    PlotObject(Session s, std::shared_ptr<Document> doc) : m_s(std::move(s)), m_doc(std::move(doc)) {}
    ObjectRef queryInterface(InterfaceId) override { m_s.call(); return nullptr; }
    // begin() records the request first, so a plot that fails later is on record as well. When no
    // job can be made from the configuration name, ok stays false and the message still reaches
    // the log. A failed plot is returned as false, whereas a lost host or a closed drawing throws.
    Variant PlotToDevice(const Variant& configName) override
    {
        HostModel& m = begin(configName.toText());
        if (!m.plotter)
            return Variant(true); // only recorded
        QString message;
        bool ok = false;
        if (const auto job = plotToDeviceJob(m, *m_doc, configName.toText(), &message))
            ok = m.plotter->plot(*m_doc, *job, &message);
        logPlotToDevice(m, *m_doc, ok, message);
        return Variant(ok);
    }
    QString LastOutcome() override
    {
        m_s.call();
        m_s.requireOpen(m_doc);
        // Kept on the document, not on this object, so a newly made Plot object still reports the
        // outcome of an earlier one.
        return m_doc->plotToDeviceOutcome;
    }
    // What every PlotToDevice does before it plots.
    HostModel& begin(const QString& configName)
    {
        HostModel& m = m_s.call();
        m_s.requireOpen(m_doc);
        // Reached only after both tests, so a refused call leaves no record.
        appendCapped(m.plots, PlotRecord{m_doc->id, configName});
        return m;
    }
    const std::shared_ptr<Document>& document() const { return m_doc; }

private:
    Session m_s;
    std::shared_ptr<Document> m_doc;
};

// One drawing as callers see it. The begin methods hold the opening part of a call; the interface
// methods use them too, so a call split by the service is counted and logged just like a whole
// one.
class DocumentObject : public host::IAcadDocument
{
public:
    DocumentObject(Session s, std::shared_ptr<Document> doc) : m_s(std::move(s)), m_doc(std::move(doc)) {}
    const std::shared_ptr<Document>& document() const { return m_doc; }

    ObjectRef queryInterface(InterfaceId) override { m_s.call(); return nullptr; }
    Variant GetVariable(const QString& name) override
    {
        beginGetVariable(name);
        // Names match in any case, so dwgname works like DWGNAME. A name that none of the branches
        // knows gives an empty Variant, not an error.
        const QString upper = name.toUpper();
        if (upper == QLatin1String("DWGNAME"))
            return Variant(m_doc->name);
        if (upper == QLatin1String("DWGPREFIX"))
            return Variant(m_doc->prefix);
        if (upper == QLatin1String("LIMMIN"))
            return Variant::point(m_doc->limMin[0], m_doc->limMin[1]);
        if (upper == QLatin1String("LIMMAX"))
            return Variant::point(m_doc->limMax[0], m_doc->limMax[1]);
        if (upper == QLatin1String("EXTMIN") || upper == QLatin1String("EXTMAX"))
            return extents(upper == QLatin1String("EXTMIN"));
        return Variant();
    }
    std::shared_ptr<host::IAcadModelSpace> ModelSpace() override
    {
        m_s.callOn(m_doc);
        return std::make_shared<ModelSpaceObject>(m_s, m_doc);
    }
    std::shared_ptr<host::IAcadPlotConfigurations> PlotConfigurations() override
    {
        m_s.callOn(m_doc);
        return std::make_shared<PlotConfigurationsObject>(m_s, m_doc);
    }
    std::shared_ptr<host::IAcadPlot> Plot() override
    {
        m_s.callOn(m_doc);
        return std::make_shared<PlotObject>(m_s, m_doc);
    }
    void Regen(qint32) override
    {
        m_s.callOn(m_doc);
        ++m_doc->regens;
    }
    host::CommandOutcome SendCommand(const QString& text) override
    {
        // beginCommand has logged the text before it runs, so a command that fails is in the log
        // too.
        return runCommandText(beginCommand(text), m_doc, text);
    }
    // What every SendCommand does before it runs the text.
    HostModel& beginCommand(const QString& text)
    {
        HostModel& m = m_s.call();
        m_s.requireOpen(m_doc);
        appendLogged(m.commands, Command{m_doc->id, text}, &m.commandsDropped);
        return m;
    }
    void Activate() override
    {
        HostModel& m = m_s.call();
        m_s.requireOpen(m_doc);
        // The active drawing is kept as a position in the list, so it is looked up by id at the
        // time of the call.
        m.activeIndex = m.indexOf(m_doc->id);
    }

    QByteArray Preview(const QString& device, const QString& paper, const QString& styleTable, double scale,
                       qint32 width, qint32 height, const QString& layout = QString()) override
    {
        // A host without a plotter throws here, unlike extents(), which answers with an empty
        // Variant.
        HostModel& m = beginDrawingCall();
        if (!m.plotter)
            throw HostError(QStringLiteral("この CAD ホストはプレビューを描けません"));
        return drawPreview(*m.plotter, *m_doc, previewSetup(device, paper, styleTable, scale), QSize(width, height),
                           layout);
    }

    // A call that works on the drawing's geometry, up to that work.
    HostModel& beginDrawingCall()
    {
        m_s.callOn(m_doc);
        // callOn has already counted this request; a second call() would count it twice.
        return *m_s.model();
    }
    // GetVariable up to its answer.
    void beginGetVariable(const QString& name)
    {
        m_s.callOn(m_doc);
        // The lookup uses the name in upper case, so entries of failingVariables must be stored in
        // upper case to match.
        if (m_doc->failingVariables.contains(name.toUpper()))
            throw HostError(QStringLiteral("システム変数 %1 を読めません").arg(name));
    }
    QStringList Layouts() override
    {
        m_s.callOn(m_doc);
        return layoutNames(*m_doc);
    }

private:
    // Empty when this host cannot measure.
    Variant extents(bool min) const
    {
        HostModel& m = *m_s.model();
        if (!m.plotter)
            return Variant();
        return measuredExtent(*m.plotter, *m_doc, min);
    }

    Session m_s;
    std::shared_ptr<Document> m_doc;
};

class DocumentsObject : public host::IAcadDocuments
{
public:
    explicit DocumentsObject(Session s) : m_s(std::move(s)) {}
    ObjectRef queryInterface(InterfaceId) override { m_s.call(); return nullptr; }
    qint32 Count() override { return qint32(m_s.call().documents.size()); }
    std::shared_ptr<host::IAcadDocument> Item(const Variant& index) override
    {
        HostModel& m = m_s.call();
        // The new object shares ownership of the Document, so the memory stays valid even if the
        // list drops it. The closed flag, not the pointer, tells that a drawing is gone.
        return std::make_shared<DocumentObject>(m_s, m.documents[checkedIndex(index, m.documents.size())]);
    }

private:
    Session m_s;
};

// The root object, from which callers reach the documents and, through them, model space, plot
// configurations and plots.
class ApplicationObject : public host::IAcadApplication, public std::enable_shared_from_this<ApplicationObject>
{
public:
    explicit ApplicationObject(Session s) : m_s(std::move(s)) {}
    ObjectRef queryInterface(InterfaceId id) override
    {
        m_s.call();
        if (id == InterfaceId::Application && !m_s.model()->refusesApplication)
            return shared_from_this();
        return nullptr;
    }
    std::shared_ptr<host::IAcadDocuments> Documents() override
    {
        m_s.call();
        return std::make_shared<DocumentsObject>(m_s);
    }
    std::shared_ptr<host::IAcadDocument> ActiveDocument() override
    {
        HostModel& m = m_s.call();
        auto doc = m.active();
        if (!doc)
            throw HostError(QStringLiteral("開いている図面がありません"));
        return std::make_shared<DocumentObject>(m_s, doc);
    }
    void setActiveDocument(const std::shared_ptr<host::IAcadDocument>& doc) override
    {
        HostModel& m = m_s.call();
        // Only a DocumentObject has a model behind it. A null pointer and another implementation
        // of the interface both give null here and are refused.
        auto* object = dynamic_cast<DocumentObject*>(doc.get());
        if (!object)
            throw HostError(QStringLiteral("図面ではありません"));
        // Tested before activeIndex changes, so a closed drawing leaves the active one as it was.
        m_s.requireOpen(object->document());
        m.activeIndex = m.indexOf(object->document()->id);
    }
    void ZoomWindow(const Variant& lowerLeft, const Variant& upperRight) override
    {
        HostModel& m = m_s.call();
        auto doc = m.active();
        if (!doc)
            throw HostError(QStringLiteral("開いている図面がありません"));
        // Each corner needs x at position 0 and y at 1; further items are not read. The record is
        // appended last, so a corner whose reading throws leaves none.
        Zoom z;
        z.documentId = doc->id;
        z.lowerLeft[0] = lowerLeft.array().at(0).toDouble();
        z.lowerLeft[1] = lowerLeft.array().at(1).toDouble();
        z.upperRight[0] = upperRight.array().at(0).toDouble();
        z.upperRight[1] = upperRight.array().at(1).toDouble();
        appendCapped(m.zooms, z);
    }

private:
    Session m_s;
};

} // namespace

std::shared_ptr<host::IAcadApplication> makeApplication(std::shared_ptr<HostModel> model)
{
    return std::make_shared<ApplicationObject>(Session(std::move(model)));
}

// Without a running model the result keeps its initial status and carries a cause; a refusing one
// gives Refused without an app. The flags are read directly, so attaching does not add to the call
// count.
host::Attachment InProcessConnector::attach()
{
    host::Attachment a;
    if (!m_model || !m_model->running) {
        a.cause = QStringLiteral("CAD ホストが動いていません");
        return a;
    }
    auto object = makeApplication(m_model);
    if (m_model->refusesApplication) {
        a.status = host::AttachStatus::Refused;
        return a;
    }
    a.status = host::AttachStatus::Attached;
    a.app = object;
    return a;
}

// Counts no call and does not test whether the drawing is open, so a closed drawing is returned as
// well.
std::shared_ptr<Document> documentOf(const std::shared_ptr<host::IAcadDocument>& doc)
{
    auto* object = dynamic_cast<DocumentObject*>(doc.get());
    return object ? object->document() : nullptr;
}

std::shared_ptr<Document> beginSendCommand(const std::shared_ptr<host::IAcadDocument>& doc, const QString& text)
{
    auto* object = dynamic_cast<DocumentObject*>(doc.get());
    if (!object)
        throw HostError(QStringLiteral("図面ではありません"));
    // The same opening as SendCommand. The caller runs the text itself; calling SendCommand for it
    // as well would count and log the request twice.
    object->beginCommand(text);
    return object->document();
}

std::shared_ptr<Document> beginDrawingCall(const std::shared_ptr<host::IAcadDocument>& doc, const QString& variable)
{
    auto* object = dynamic_cast<DocumentObject*>(doc.get());
    if (!object)
        throw HostError(QStringLiteral("図面ではありません"));
    // isNull, not isEmpty: the default argument is a null QString and stands for Preview, while an
    // empty but non-null name is treated as a variable.
    if (variable.isNull())
        object->beginDrawingCall();
    else
        object->beginGetVariable(variable);
    return object->document();
}

std::shared_ptr<Document> beginPlotToDevice(const std::shared_ptr<host::IAcadPlot>& plot, const QString& configName)
{
    auto* object = dynamic_cast<PlotObject*>(plot.get());
    if (!object)
        throw HostError(QStringLiteral("印刷オブジェクトではありません"));
    // Only the request is recorded here; PlotToDevice logs the outcome itself, outside begin().
    object->begin(configName);
    return object->document();
}

} // namespace cad
