/*
 * Wraps objects of the in-process drawing model as COM automation objects, each described by a
 * table of member names and handlers. A client enters through the application object; a handler
 * reads its arguments from the Call, acts on the model and gives back a value, or wraps a returned
 * model object through the serveAs overload for its static type. The ServerContext given to the
 * root is handed on to each object wrapped from it, so they all share it. The tables are
 * function-local statics, built on first use. Collections can also hand out an enumerator over
 * elements wrapped in advance.
 */
#include "objects.h"

#include "host/com/additions.h"

namespace cadcom {

using host::HostError;
using host::InterfaceId;
using host::Variant;
using host::VariantArray;
using Member = DispatchObject::Member;

namespace {

IID iidOf(InterfaceId id)
{
    IID iid{};
    // The text stays in a named variable because utf16() points into it, and that pointer has to
    // outlive the CLSIDFromString call. The cast is possible because wchar_t has 16 bits on
    // Windows.
    const QString text = QLatin1String(host::interfaceInfo(id).guid);
    CLSIDFromString(reinterpret_cast<LPCOLESTR>(text.utf16()), &iid);
    return iid;
}

// One served object for a model object of interface T.
template <class T>
class Served : public DispatchObject
{
public:
    // The table must hold only handlers that fit T: a handler calling model<T>() casts the object
    // back to Served<T> without a check.
    Served(std::shared_ptr<T> object, std::shared_ptr<ServerContext> context, const char* kind,
           const std::vector<Member>& members)
        : DispatchObject(std::move(context), kind, members), m_object(std::move(object)) {}
    host::ObjectRef modelObject() const override { return m_object; }
    T& model() const
    {
        // served() already refuses a null object, so this guards only a Served constructed in some
        // other way.
        if (!m_object)
            throw HostError(QStringLiteral("オブジェクトがありません"));
        return *m_object;
    }

protected:
    // Passes interface queries on to modelAnswers with the wrapped object, so which interfaces are
    // answered depends on the model object and not on T.
    bool answers(REFIID iid) override { return modelAnswers(m_object, iid); }

private:
    std::shared_ptr<T> m_object;
};

// Gives a handler its typed model object. The static_cast is unchecked, so T must be exactly the
// type the object was served with; a base or derived interface would name an unrelated Served
// class.
template <class T>
T& model(DispatchObject& self)
{
    return static_cast<Served<T>&>(self).model();
}

// Declared ahead because the handlers in the tables below call these overloads, while the overload
// bodies need those tables. A new kind of served object needs an overload here, a table and a
// body.
ComPtr<IDispatch> serveAs(const std::shared_ptr<host::IAcadDocuments>& o, const std::shared_ptr<ServerContext>& c);
ComPtr<IDispatch> serveAs(const std::shared_ptr<host::IAcadDocument>& o, const std::shared_ptr<ServerContext>& c);
ComPtr<IDispatch> serveAs(const std::shared_ptr<host::IAcadModelSpace>& o, const std::shared_ptr<ServerContext>& c);
ComPtr<IDispatch> serveAs(const std::shared_ptr<host::IAcadEntity>& o, const std::shared_ptr<ServerContext>& c);
ComPtr<IDispatch> serveAs(const std::shared_ptr<host::IAcadPlotConfigurations>& o,
                          const std::shared_ptr<ServerContext>& c);
ComPtr<IDispatch> serveAs(const std::shared_ptr<host::IAcadPlotConfiguration>& o,
                          const std::shared_ptr<ServerContext>& c);
ComPtr<IDispatch> serveAs(const std::shared_ptr<host::IAcadPlot>& o, const std::shared_ptr<ServerContext>& c);

// Count, Item(index) and _NewEnum, which enumerates the elements as Item gives them.
template <class Collection>
std::vector<Member> collectionMembers()
{
    // The handlers capture nothing and find their collection through self, so one table serves
    // every object of the same collection type. Item passes the client's index on unconverted,
    // which leaves its meaning to the model.
    return {
        {L"Count", [](DispatchObject& self, Call& call) { call.result(Variant(model<Collection>(self).Count())); }},
        {L"Item",
         [](DispatchObject& self, Call& call) {
             call.resultObject(serveAs(model<Collection>(self).Item(call.arg(0)), self.context()));
         }},
        {L"_NewEnum",
         [](DispatchObject& self, Call& call) {
             // Elements are fetched and wrapped now, with indices from 0: a Count of 3 asks for
             // Item 0, 1 and 2. Later changes to the collection don't alter this list. A negative
             // Count reserves nothing and gives an empty enumerator, and a null element makes
             // serveAs throw, so no enumerator is made.
             Collection& collection = model<Collection>(self);
             std::vector<ComPtr<IDispatch>> items;
             const qint32 n = collection.Count();
             items.reserve(size_t(qMax(0, n)));
             for (qint32 i = 0; i < n; ++i)
                 items.push_back(serveAs(collection.Item(Variant(i)), self.context()));
             call.resultUnknown(new ElementEnumerator(std::move(items)));
         }},
    };
}

const std::vector<Member>& applicationMembers()
{
    // Built by a lambda that runs once, because the additions have to be appended in a loop. The
    // returned reference stays good until the program ends.
    static const std::vector<Member> members = [] {
        std::vector<Member> m = {
            {L"Documents",
             [](DispatchObject& self, Call& call) {
                 call.resultObject(serveAs(model<host::IAcadApplication>(self).Documents(), self.context()));
             }},
            {L"ActiveDocument",
             [](DispatchObject& self, Call& call) {
                 auto& app = model<host::IAcadApplication>(self);
                 // One entry handles both reading and writing. On a put the assigned value is the
                 // last argument, and it must hold an object that is a document; a different
                 // object, or none, fails the cast and raises the error.
                 if (call.isPut()) {
                     auto doc = std::dynamic_pointer_cast<host::IAcadDocument>(call.arg(call.count() - 1).object());
                     if (!doc)
                         throw HostError(QStringLiteral("図面ではありません"));
                     app.setActiveDocument(doc);
                     return;
                 }
                 call.resultObject(serveAs(app.ActiveDocument(), self.context()));
             }},
            {L"ZoomWindow",
             [](DispatchObject& self, Call& call) {
                 model<host::IAcadApplication>(self).ZoomWindow(call.arg(0), call.arg(1));
             }},
        };
        // Every addition enters this table, which all servers in the process share. The choice of
        // offering them belongs to one server and travels separately, as offerAdditions in its
        // ServerContext.
        for (const hostcom::AdditionInfo& a : hostcom::kAdditions) {
            if (a.which == hostcom::Addition::Status) {
                // Answered between calls: a single-threaded host is idle then.
                m.push_back({a.probeName, [](DispatchObject&, Call& call) {
                                 VariantArray status;
                                 status.items = {Variant(false), Variant(QString())};
                                 call.result(Variant(std::move(status)));
                             }});
            } else {
                // An addition other than Status only confirms that it exists, by answering True.
                m.push_back({a.probeName, [](DispatchObject&, Call& call) { call.result(Variant(true)); }});
            }
        }
        return m;
    }();
    return members;
}

// Packs a command outcome into nested arrays, since automation clients can't receive the C++
// struct. The outer array is always [results, waiting], and each result is [command, done,
// message]. One finished REGEN without a message and with nothing waiting becomes [[["REGEN",
// True, ""]], False]; no results leave an empty first element. Clients read by position, so the
// order must stay.
Variant outcomeVariant(const host::CommandOutcome& outcome)
{
    VariantArray results;
    for (const host::CommandResult& r : outcome.results) {
        VariantArray fields;
        fields.items = {Variant(r.command), Variant(r.done), Variant(r.message)};
        results.items.emplace_back(std::move(fields));
    }
    VariantArray answer;
    answer.items = {Variant(std::move(results)), Variant(outcome.waiting)};
    return Variant(std::move(answer));
}

const std::vector<Member>& documentMembers()
{
    using Doc = host::IAcadDocument;
    static const std::vector<Member> members = {
        {L"GetVariable", [](DispatchObject& self, Call& call) { call.result(model<Doc>(self).GetVariable(call.text(0))); }},
        {L"ModelSpace",
         [](DispatchObject& self, Call& call) { call.resultObject(serveAs(model<Doc>(self).ModelSpace(), self.context())); }},
        {L"PlotConfigurations",
         [](DispatchObject& self, Call& call) {
             call.resultObject(serveAs(model<Doc>(self).PlotConfigurations(), self.context()));
         }},
        {L"Plot", [](DispatchObject& self, Call& call) { call.resultObject(serveAs(model<Doc>(self).Plot(), self.context())); }},
        {L"Regen", [](DispatchObject& self, Call& call) { model<Doc>(self).Regen(call.integer(0)); }},
        {L"SendCommand",
         [](DispatchObject& self, Call& call) { call.result(outcomeVariant(model<Doc>(self).SendCommand(call.text(0)))); }},
        {L"Activate", [](DispatchObject& self, Call&) { model<Doc>(self).Activate(); }},
        {L"Preview",
         [](DispatchObject& self, Call& call) {
             // The seventh argument is optional: a call with six passes an empty string in its
             // place, while the first six are read unconditionally.
             call.resultBytes(model<Doc>(self).Preview(call.text(0), call.text(1), call.text(2), call.real(3),
                                                       call.integer(4), call.integer(5),
                                                       call.count() > 6 ? call.text(6) : QString()));
         }},
        {L"Layouts",
         [](DispatchObject& self, Call& call) {
             VariantArray names;
             for (const QString& name : model<Doc>(self).Layouts())
                 names.items.emplace_back(name);
             call.result(Variant(std::move(names)));
         }},
    };
    return members;
}

const std::vector<Member>& entityMembers()
{
    // EntityName works on any entity, but the other members belong to block references. They
    // therefore ask the model object for that interface on each call instead of casting with
    // model<T>().
    auto block = [](DispatchObject& self) {
        return host::queryInterface<host::IAcadBlockReference>(self.modelObject());
    };
    static const std::vector<Member> members = {
        {L"EntityName",
         [](DispatchObject& self, Call& call) { call.result(Variant(model<host::IAcadEntity>(self).EntityName())); }},
        {L"Name", [block](DispatchObject& self, Call& call) { call.result(Variant(block(self)->Name())); }},
        {L"HasAttributes", [block](DispatchObject& self, Call& call) { call.result(Variant(block(self)->HasAttributes())); }},
        {L"GetAttributes", [block](DispatchObject& self, Call& call) { call.result(block(self)->GetAttributes()); }},
    };
    return members;
}

const std::vector<Member>& attributeMembers()
{
    // Goes through modelObject() because wrapObject serves attribute references under the general
    // object type. A model<IAcadAttributeReference>() here would cast to a Served class the object
    // doesn't have.
    auto face = [](DispatchObject& self) {
        return host::queryInterface<host::IAcadAttributeReference>(self.modelObject());
    };
    static const std::vector<Member> members = {
        {L"TagString", [face](DispatchObject& self, Call& call) { call.result(Variant(face(self)->TagString())); }},
        {L"TextString",
         [face](DispatchObject& self, Call& call) {
             if (call.isPut())
                 face(self)->setTextString(call.text(call.count() - 1));
             else
                 call.result(Variant(face(self)->TextString()));
         }},
        {L"Update", [face](DispatchObject& self, Call&) { face(self)->Update(); }},
    };
    return members;
}

const std::vector<Member>& plotConfigurationsMembers()
{
    using PCs = host::IAcadPlotConfigurations;
    static const std::vector<Member> members = [] {
        // Starts from its own copy of the common collection members and appends Add, so the other
        // collections don't gain it.
        std::vector<Member> m = collectionMembers<PCs>();
        m.push_back({L"Add", [](DispatchObject& self, Call& call) {
                         call.resultObject(serveAs(model<PCs>(self).Add(call.text(0), call.arg(1)), self.context()));
                     }});
        return m;
    }();
    return members;
}

// A property put that takes its value from the call's last argument.
template <class F>
Member putOnly(const wchar_t* name, F set)
{
    // The lambda keeps the name as a bare pointer for its error text, so callers must pass a
    // string that lives as long as the table, such as a literal. A read is refused before the
    // model is touched.
    return {name, [name, set](DispatchObject& self, Call& call) {
                if (!call.isPut())
                    throw HostError(QStringLiteral("%1 は書き込み専用です").arg(QString::fromWCharArray(name)));
                set(model<host::IAcadPlotConfiguration>(self), call.arg(call.count() - 1));
            }};
}

const std::vector<Member>& plotConfigurationMembers()
{
    using PC = host::IAcadPlotConfiguration;
    static const std::vector<Member> members = {
        {L"RefreshPlotDeviceInfo", [](DispatchObject& self, Call&) { model<PC>(self).RefreshPlotDeviceInfo(); }},
        {L"GetPlotStyleTableNames",
         [](DispatchObject& self, Call& call) { call.result(model<PC>(self).GetPlotStyleTableNames()); }},
        {L"GetPlotDeviceNames", [](DispatchObject& self, Call& call) { call.result(model<PC>(self).GetPlotDeviceNames()); }},
        {L"GetCanonicalMediaNames",
         [](DispatchObject& self, Call& call) { call.result(model<PC>(self).GetCanonicalMediaNames()); }},
        {L"ConfigName",
         [](DispatchObject& self, Call& call) {
             if (call.isPut())
                 model<PC>(self).setConfigName(call.text(call.count() - 1));
             else
                 call.result(Variant(model<PC>(self).ConfigName()));
         }},
        putOnly(L"CanonicalMediaName", [](PC& pc, const Variant& v) { pc.setCanonicalMediaName(v.toText()); }),
        putOnly(L"StyleSheet", [](PC& pc, const Variant& v) { pc.setStyleSheet(v.toText()); }),
        putOnly(L"PlotType", [](PC& pc, const Variant& v) { pc.setPlotType(v.toInt()); }),
        putOnly(L"CenterPlot", [](PC& pc, const Variant& v) { pc.setCenterPlot(v.toBool()); }),
        putOnly(L"UseStandardScale", [](PC& pc, const Variant& v) { pc.setUseStandardScale(v.toBool()); }),
        {L"SetCustomScale",
         [](DispatchObject& self, Call& call) { model<PC>(self).SetCustomScale(call.real(0), call.real(1)); }},
    };
    return members;
}

const std::vector<Member>& plotMembers()
{
    static const std::vector<Member> members = {
        {L"PlotToDevice",
         [](DispatchObject& self, Call& call) {
             // The device argument may be left out; the model then gets an empty Variant, so it
             // can tell the omission from a given name.
             call.result(model<host::IAcadPlot>(self).PlotToDevice(call.count() > 0 ? call.arg(0) : Variant()));
         }},
        {L"LastOutcome",
         [](DispatchObject& self, Call& call) { call.result(Variant(model<host::IAcadPlot>(self).LastOutcome())); }},
    };
    return members;
}

template <class T>
ComPtr<IDispatch> served(const std::shared_ptr<T>& object, const std::shared_ptr<ServerContext>& context,
                         const char* kind, const std::vector<Member>& members)
{
    // Objects wrapped through here are never null: a model call that returned nothing becomes an
    // error for the client. Each successful call makes a new Served, even for a model object
    // wrapped before, while the model object itself is shared.
    if (!object)
        throw HostError(QStringLiteral("オブジェクトがありません"));
    return ComPtr<IDispatch>::adopt(new Served<T>(object, context, kind, members));
}

ComPtr<IDispatch> serveAs(const std::shared_ptr<host::IAcadDocuments>& o, const std::shared_ptr<ServerContext>& c)
{
    // collectionMembers returns a fresh vector by value, so it is kept in a static here; otherwise
    // the table would be rebuilt for each wrapped object.
    static const std::vector<Member> members = collectionMembers<host::IAcadDocuments>();
    return served(o, c, "Documents", members);
}
ComPtr<IDispatch> serveAs(const std::shared_ptr<host::IAcadDocument>& o, const std::shared_ptr<ServerContext>& c)
{
    return served(o, c, "Document", documentMembers());
}
ComPtr<IDispatch> serveAs(const std::shared_ptr<host::IAcadModelSpace>& o, const std::shared_ptr<ServerContext>& c)
{
    static const std::vector<Member> members = collectionMembers<host::IAcadModelSpace>();
    return served(o, c, "ModelSpace", members);
}
ComPtr<IDispatch> serveAs(const std::shared_ptr<host::IAcadEntity>& o, const std::shared_ptr<ServerContext>& c)
{
    return served(o, c, "Entity", entityMembers());
}
ComPtr<IDispatch> serveAs(const std::shared_ptr<host::IAcadPlotConfigurations>& o,
                          const std::shared_ptr<ServerContext>& c)
{
    return served(o, c, "PlotConfigurations", plotConfigurationsMembers());
}
ComPtr<IDispatch> serveAs(const std::shared_ptr<host::IAcadPlotConfiguration>& o,
                          const std::shared_ptr<ServerContext>& c)
{
    return served(o, c, "PlotConfiguration", plotConfigurationMembers());
}
ComPtr<IDispatch> serveAs(const std::shared_ptr<host::IAcadPlot>& o, const std::shared_ptr<ServerContext>& c)
{
    return served(o, c, "Plot", plotMembers());
}

} // namespace

// Tells whether the model object supports the interface a client asks for. Only the three listed
// ids can give true; any other IID ends in false without asking the object. An interface added
// here also needs an entry in kInterfaces in registration.cpp if registerServer is to register it.
bool modelAnswers(const host::ObjectRef& object, REFIID iid)
{
    if (!object)
        return false;
    for (const InterfaceId id : {InterfaceId::Application, InterfaceId::BlockReference, InterfaceId::AttributeReference}) {
        if (iid != iidOf(id))
            continue;
        try {
            // The model may refuse an interface by returning null or by throwing HostError. Both
            // become false, so the exception doesn't escape through the interface query.
            return object->queryInterface(id) != nullptr;
        } catch (const HostError&) {
            return false;
        }
    }
    return false;
}

// Picks the wrapper by the object's run-time type, for callers that hold only a general reference.
// The first match wins, so something that is both an entity and an attribute reference is served
// as an entity. Unlike served(), null is no error here and gives an empty pointer.
ComPtr<IDispatch> wrapObject(const host::ObjectRef& object, const std::shared_ptr<ServerContext>& context)
{
    if (!object)
        return {};
    if (auto o = std::dynamic_pointer_cast<host::IAcadEntity>(object))
        return serveAs(o, context);
    // The cast only tests the type. The general reference is what gets served, which is why the
    // attribute handlers query for their interface.
    if (auto o = std::dynamic_pointer_cast<host::IAcadAttributeReference>(object))
        return served(object, context, "AttributeReference", attributeMembers());
    if (auto o = std::dynamic_pointer_cast<host::IAcadDocument>(object))
        return serveAs(o, context);
    if (auto o = std::dynamic_pointer_cast<host::IAcadApplication>(object))
        return served(o, context, "Application", applicationMembers());
    // Any other object: only its interface queries are served.
    return served(object, context, "AttributeReference", attributeMembers());
}

ComPtr<IDispatch> makeApplicationObject(std::shared_ptr<host::IAcadApplication> app,
                                        std::shared_ptr<ServerContext> context)
{
    return served(app, context, "Application", applicationMembers());
}

// Both accepted ids get the same pointer, as COM identity requires for IUnknown, and the caller
// receives a reference of its own. For any other id the output is cleared.
HRESULT ElementEnumerator::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IEnumVARIANT) {
        *out = static_cast<IEnumVARIANT*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG ElementEnumerator::Release()
{
    // The count is kept in a local because the members are gone after the delete. A new enumerator
    // starts at one reference, so its creator's Release can already destroy it.
    const LONG left = InterlockedDecrement(&m_refs);
    if (left == 0)
        delete this;
    return ULONG(left);
}

// Hands out up to count elements and moves the position past them. With three elements, Next(2)
// gives two and S_OK; a second Next(2) gives one, sets fetched to 1 and returns S_FALSE. Slots
// beyond the fetched number are left untouched.
HRESULT ElementEnumerator::Next(ULONG count, VARIANT* items, ULONG* fetched)
{
    if (!items)
        return E_POINTER;
    ULONG n = 0;
    for (; n < count && m_next < m_items.size(); ++n, ++m_next) {
        VariantInit(&items[n]);
        items[n].vt = VT_DISPATCH;
        // Detaches from a temporary copy, so the caller gets a reference it must release while
        // m_items keeps its own for Reset and Clone.
        items[n].pdispVal = ComPtr<IDispatch>(m_items[m_next]).detach();
    }
    if (fetched)
        *fetched = n;
    return n == count ? S_OK : S_FALSE;
}

HRESULT ElementEnumerator::Skip(ULONG count)
{
    // The step is capped at what remains, so m_next never passes the end and this subtraction
    // can't wrap. At position 3 of 5, Skip(4) moves to 5 and returns S_FALSE; Skip(2) also reaches
    // 5 but returns S_OK.
    const size_t left = m_items.size() - m_next;
    m_next += qMin<size_t>(left, count);
    return count <= left ? S_OK : S_FALSE;
}

HRESULT ElementEnumerator::Reset()
{
    m_next = 0;
    return S_OK;
}

// The copy starts at the current position, not at the beginning, and moves independently
// afterwards. It wraps no elements again but shares the same served objects.
HRESULT ElementEnumerator::Clone(IEnumVARIANT** copy)
{
    if (!copy)
        return E_POINTER;
    *copy = new ElementEnumerator(m_items, m_next);
    return S_OK;
}

} // namespace cadcom
