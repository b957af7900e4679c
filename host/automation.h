#pragma once

// The CAD host's automation object model, as the program uses it. Each
// interface is implemented twice: in-process over the drawing model, and by
// the D-Bus link to a running host. Every failing call raises HostError.

#include "variant.h"

#include <QList>
#include <QStringList>
#include <QString>
#include <memory>

namespace host {

// The automation interfaces that are asked for by interface query.
enum class InterfaceId { Application, BlockReference, AttributeReference };

struct InterfaceInfo
{
    InterfaceId id;
    const char* guid;      // the interface ID of the Windows host
    const char* dbusName;  // the D-Bus interface that stands for it
};
const InterfaceInfo& interfaceInfo(InterfaceId id);

class HostObject
{
public:
    virtual ~HostObject() = default;
    // The object's face for the interface, or nullptr when it refuses it.
    virtual ObjectRef queryInterface(InterfaceId id) = 0;
};

class IAcadDocument;
class IAcadDocuments;
class IAcadModelSpace;
class IAcadEntity;
class IAcadBlockReference;
class IAcadAttributeReference;
class IAcadPlotConfigurations;
class IAcadPlotConfiguration;
class IAcadPlot;

class IAcadApplication : public HostObject
{
public:
    static constexpr InterfaceId kInterface = InterfaceId::Application;
    virtual std::shared_ptr<IAcadDocuments> Documents() = 0;
    virtual std::shared_ptr<IAcadDocument> ActiveDocument() = 0;
    virtual void setActiveDocument(const std::shared_ptr<IAcadDocument>& doc) = 0;
    virtual void ZoomWindow(const Variant& lowerLeft, const Variant& upperRight) = 0;
};

class IAcadDocuments : public HostObject
{
public:
    virtual qint32 Count() = 0;
    virtual std::shared_ptr<IAcadDocument> Item(const Variant& index) = 0;
};

// What the host did with one command of a SendCommand text.
struct CommandResult
{
    QString command;   // as typed: "PLOT", "_QSAVE", "(load \"x.lsp\")"
    bool done = false; // carried out (a plot handed over, a save written, a file loaded)
    QString message;   // the host's words: where the plot went, or why it was not done
};

// The commands that ended during one SendCommand call, in the order they
// ran, and a command still waiting for input when the text ran out.
struct CommandOutcome
{
    QList<CommandResult> results;
    QString waiting; // its name; empty when none waits

    // The first command that was not carried out; nullptr when none.
    const CommandResult* firstNotDone() const
    {
        for (const CommandResult& r : results)
            if (!r.done)
                return &r;
        return nullptr;
    }
};

class IAcadDocument : public HostObject
{
public:
    virtual Variant GetVariable(const QString& name) = 0;
    virtual std::shared_ptr<IAcadModelSpace> ModelSpace() = 0;
    virtual std::shared_ptr<IAcadPlotConfigurations> PlotConfigurations() = 0;
    virtual std::shared_ptr<IAcadPlot> Plot() = 0;
    virtual void Regen(qint32 which) = 0;
    // Returns when every command of the text has ended (a plot or save may
    // take long: the host keeps answering other calls meanwhile).
    virtual CommandOutcome SendCommand(const QString& text) = 0;
    virtual void Activate() = 0;
    // This edition's host only: the drawing as the batch plot's PLOT answers
    // would plot it (device, paper and plot style table, limits at 1:scale,
    // centred, landscape) as a PNG of at most width × height pixels; layout:
    // the paper space layout the PLOT answers name, empty for model space.
    virtual QByteArray Preview(const QString& device, const QString& paper, const QString& styleTable, double scale,
                               qint32 width, qint32 height, const QString& layout = QString())
    {
        (void)device, (void)paper, (void)styleTable, (void)scale, (void)width, (void)height, (void)layout;
        throw HostError(QStringLiteral("この CAD ホストはプレビューを描けません"));
    }
    // This edition's host only: the names of the drawing's paper space
    // layouts, as PLOT's layout answer takes them.
    virtual QStringList Layouts() { throw HostError(QStringLiteral("この CAD ホストはレイアウトの一覧を答えません")); }
};

class IAcadModelSpace : public HostObject
{
public:
    virtual qint32 Count() = 0;
    virtual std::shared_ptr<IAcadEntity> Item(const Variant& index) = 0;
};

class IAcadEntity : public HostObject
{
public:
    virtual QString EntityName() = 0;
};

class IAcadBlockReference : public IAcadEntity
{
public:
    static constexpr InterfaceId kInterface = InterfaceId::BlockReference;
    virtual QString Name() = 0;
    virtual bool HasAttributes() = 0;
    // An array of objects that answer the attribute reference interface.
    virtual Variant GetAttributes() = 0;
};

class IAcadAttributeReference : public HostObject
{
public:
    static constexpr InterfaceId kInterface = InterfaceId::AttributeReference;
    virtual QString TagString() = 0;
    virtual QString TextString() = 0;
    virtual void setTextString(const QString& text) = 0;
    virtual void Update() = 0;
};

class IAcadPlotConfigurations : public HostObject
{
public:
    virtual qint32 Count() = 0;
    virtual std::shared_ptr<IAcadPlotConfiguration> Item(const Variant& index) = 0;
    virtual std::shared_ptr<IAcadPlotConfiguration> Add(const QString& name, const Variant& modelType) = 0;
};

class IAcadPlotConfiguration : public HostObject
{
public:
    virtual void RefreshPlotDeviceInfo() = 0;
    virtual Variant GetPlotStyleTableNames() = 0;
    // The host's plot devices, an array of texts.
    virtual Variant GetPlotDeviceNames() = 0;
    // The paper names of the device named by ConfigName, an array of texts.
    virtual Variant GetCanonicalMediaNames() = 0;
    virtual QString ConfigName() = 0;
    virtual void setConfigName(const QString& name) = 0;
    virtual void setCanonicalMediaName(const QString& name) = 0;
    virtual void setStyleSheet(const QString& name) = 0;
    virtual void setPlotType(qint32 type) = 0;
    virtual void setCenterPlot(bool centre) = 0;
    virtual void setUseStandardScale(bool standard) = 0;
    virtual void SetCustomScale(double numerator, double denominator) = 0;
};

class IAcadPlot : public HostObject
{
public:
    virtual Variant PlotToDevice(const Variant& configName) = 0;
    // This edition's host only: how the drawing's last PlotToDevice ended,
    // in the host's words (where the plot went: "written to FILE", "sent to
    // PRINTER as job N"; or why it failed).
    virtual QString LastOutcome() { throw HostError(QStringLiteral("この CAD ホストは印刷の結果を答えません")); }
};

// A text the host can store as given: no NUL character, which a host's
// strings cannot carry, and no line break: an attribute value is one line.
inline void requireStorableText(const QString& text)
{
    if (text.contains(QChar(u'\0')))
        throw HostError(QStringLiteral("NUL 文字を含む文字列は書き込めません"));
    if (text.contains(QChar(u'\n')) || text.contains(QChar(u'\r')))
        throw HostError(QStringLiteral("改行を含む文字列は書き込めません (属性の値は 1 行です)"));
    // A lone surrogate is no character: a file or the bus would change it.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            throw HostError(QStringLiteral("対になっていないサロゲート (U+%1) を含む文字列は書き込めません")
                                .arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper());
    }
}

// Objects of a link that holds writes (TextString, Update) back until its
// next read. The host applies them in order and stops at the first failure.
class IWriteBatch
{
public:
    virtual ~IWriteBatch() = default;
    // Sends the writes held back; raises the first one's failure.
    virtual void flushWrites() = 0;
};

// Ends a run of writes: afterwards every write has reached the host or
// raised. Writes of in-process objects are done already.
inline void flushWrites(HostObject& object)
{
    if (auto* batch = dynamic_cast<IWriteBatch*>(&object))
        batch->flushWrites();
}

// Interface query: the object's face for T, or HostError when refused.
template <class T>
std::shared_ptr<T> queryInterface(const ObjectRef& object)
{
    if (!object)
        throw HostError(QStringLiteral("オブジェクトがありません"));
    auto face = std::dynamic_pointer_cast<T>(object->queryInterface(T::kInterface));
    if (!face) {
        flushWrites(*object); // a write failure held back comes first
        throw HostError(QStringLiteral("インターフェース %1 はサポートされていません")
                            .arg(QLatin1String(interfaceInfo(T::kInterface).guid)));
    }
    return face;
}

} // namespace host
