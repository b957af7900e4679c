#pragma once

// The drawings a CAD host holds open, as plain data. cadhost serves this model
// on D-Bus; tests drive the same model in-process.

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

namespace dxf {
struct Geometry;
}
namespace cadcmd {
class CommandLine;
}

namespace cad {

class PlotBackend;

// What a plot of a drawing draws, made the first time it is asked for:
// opening a drawing reads only what acquisition serves. Shared by the
// drawing and the copies plots take of it, so it is made once.
class LazyGeometry
{
public:
    // Makes the geometry, or returns null and says why.
    using Build = std::function<std::shared_ptr<const dxf::Geometry>(QString* error)>;

    explicit LazyGeometry(Build build) : m_build(std::move(build)) {}
    // Made already: nothing left to build.
    explicit LazyGeometry(std::shared_ptr<const dxf::Geometry> made) : m_geometry(std::move(made)) {}

    // Any thread; one builds, callers meanwhile wait for it. A failed build
    // keeps what it was made from and is tried again at the next call.
    std::shared_ptr<const dxf::Geometry> get(QString* error);
    bool isBuilt() const;
    int builds() const; // builds run so far, failed ones included

private:
    mutable std::mutex m_mutex;
    Build m_build; // dropped, with what it holds, once it has succeeded
    std::shared_ptr<const dxf::Geometry> m_geometry;
    int m_builds = 0;
};

struct Attribute
{
    QString tag;
    QString text;
    bool refusesInterface = false; // fault: the array element is no attribute reference
    bool refusesWrite = false;     // fault: TextString writes fail, as on a locked layer
    qint64 updates = 0;            // how often Update was called
    // Where the value sits in the drawing's file, for saving: the byte range
    // of its value line (offset -1: the attribute has none) and the text
    // stored there now.
    qint64 fileOffset = -1;
    qint64 fileLength = 0;
    QString fileText;
};

// A TextString write as the host takes it, through automation or cadhost's
// own command line: a HostError for a text the host cannot store (a NUL, a
// line break, a lone surrogate) or an attribute that takes no writes.
void writeAttributeText(Attribute& attribute, const QString& text);

struct Entity
{
    QString handle;     // the entity name within its drawing
    QString objectName; // "AcDbBlockReference", "AcDbLine", ...
    QString blockName;  // block references only
    bool hasAttributes = false;
    QList<Attribute> attributes;
    qint32 attributesLowerBound = 0;
    bool refusesBlockReference = false; // fault: claims to be a block reference but refuses it

    bool isInsert() const { return !blockName.isNull(); }
};

struct PlotConfiguration
{
    QString name;
    qint32 modelType = 0;
    QString configName;
    QString canonicalMediaName;
    QString styleSheet;
    qint32 plotType = 0;
    bool centerPlot = false;
    bool useStandardScale = true;
    double scaleNumerator = 1.0;
    double scaleDenominator = 1.0;
    qint64 deviceRefreshes = 0;
};

struct Document
{
    quint64 id = 0;   // stable identity while the drawing is open
    QString path;     // absolute file path
    QString name;     // DWGNAME
    QString prefix;   // DWGPREFIX, with its trailing "/"
    double limMin[2] = {0.0, 0.0};
    double limMax[2] = {420.0, 297.0};
    QList<Entity> modelSpace;
    QList<PlotConfiguration> plotConfigurations;
    QSet<QString> failingVariables; // fault: GetVariable of these names fails
    qint64 regens = 0;
    bool closed = false; // closed in the host: objects still held raise HostError
    // The file behind the drawing, for saving; no encoding: made up, no file.
    QString fileEncoding;  // iconv name of the file's strings
    QByteArray fileDigest; // SHA-256 of the file as read or last saved
    // What a plot draws, made at the first plot; null for made-up drawings.
    std::shared_ptr<LazyGeometry> geometrySource;
    std::shared_ptr<cadcmd::CommandLine> commandLine; // made at the first SendCommand
    // How the drawing's last Plot.PlotToDevice ended, in the host's words.
    QString plotToDeviceOutcome;

    // The drawing's geometry as opened, made now if no plot made it yet:
    // null and *error empty for a made-up drawing, null and *error set when
    // it cannot be made. Any thread.
    std::shared_ptr<const dxf::Geometry> plotGeometry(QString* error) const;
};

struct Zoom
{
    quint64 documentId = 0;
    double lowerLeft[2] = {0, 0};
    double upperRight[2] = {0, 0};
};

struct Command
{
    quint64 documentId = 0;
    QString text;
};

struct PlotRecord
{
    quint64 documentId = 0;
    QString configName;
};

class HostModel
{
public:
    QList<std::shared_ptr<Document>> documents;
    int activeIndex = -1;
    QStringList plotStyleTables = {QStringLiteral("acad.ctb"), QStringLiteral("monochrome.ctb"),
                                   QStringLiteral("Grayscale.ctb"), QStringLiteral("screening 50%.ctb")};

    // What the host was asked to do, for tests and for the person at the host.
    QList<Zoom> zooms;
    QList<Command> commands;   // the texts sent, as they came
    QList<Command> commandLog; // what the command line printed, each line with the drawing's name
    QList<PlotRecord> plots;
    // Entries the two text logs dropped, oldest first, to stay within their bounds.
    qint64 commandsDropped = 0;
    qint64 commandLogDropped = 0;

    // Renders and prints plots; without one (in-process tests) a plot is
    // only recorded and the host offers plotStyleTables.
    std::shared_ptr<PlotBackend> plotter;
    // Saves drawing N to its file (QSAVE); none in-process.
    std::function<void(HostModel&, int)> saver;

    // Attach outcome.
    bool running = true;
    bool refusesApplication = false;

    // Fault: every automation call after this many calls fails, as if the
    // host had gone away. -1: never.
    qint64 failAfterCalls = -1;
    qint64 calls = 0;

    std::shared_ptr<Document> addDocument(const QString& absolutePath);
    void closeDocument(int index);
    int indexOf(quint64 documentId) const;
    std::shared_ptr<Document> active() const;

private:
    quint64 m_nextId = 1;
};

// The host's logs keep the latest entries only, so a long session does not
// grow without end.
template <class T>
void appendCapped(QList<T>& log, T entry)
{
    constexpr qsizetype kLogLimit = 10000;
    if (log.size() >= kLogLimit)
        log.remove(0, log.size() - kLogLimit + 1);
    log.append(std::move(entry));
}

// A text as the logs keep it: one longer than a person reads is cut, so
// that huge texts do not stay in memory for the log's sake.
QString loggedText(const QString& text);

// The text logs hold at most this much text (UTF-16, as held in memory).
inline constexpr qint64 kTextLogBytes = qint64(4) << 20;

// Appends to a text log (its text cut by loggedText), then drops its oldest
// entries until it holds at most appendCapped's entries and kTextLogBytes;
// adds how many went to *dropped.
void appendLogged(QList<Command>& log, Command entry, qint64* dropped);

// Splits an absolute path into DWGPREFIX (with trailing "/") and DWGNAME.
void splitDrawingPath(const QString& absolutePath, QString* prefix, QString* name);

// The files of the open drawings: what no plot to a file may replace.
QStringList openDrawingFiles(const HostModel& model);

} // namespace cad
