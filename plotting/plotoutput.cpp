/*
 * Works out where plots went: it takes a file path out of the host's words on one plot, and
 * reduces a report's Done entries to the one folder they share, if they do.
 */
#include "plotoutput.h"

#include <QFileInfo>

QString plottedFile(const QString& hostWords)
{
    const QLatin1String written("written to ");
    if (!hostWords.startsWith(written))
        return QString();
    QString file = hostWords.mid(written.size());
    // The host adds what the plot left out after the file.
    if (const qsizetype notes = file.lastIndexOf(QLatin1String("; not drawn: ")); notes >= 0)
        file.truncate(notes);
    // "written to /p/a.pdf; not drawn: x" has become "/p/a.pdf" here; a relative path counts as no
    // file.
    return QFileInfo(file).isAbsolute() ? file : QString();
}

QString plotToDeviceOutcome(host::IAcadPlot& plot)
{
    try {
        return plot.LastOutcome();
    } catch (const host::HostError&) {
        return QString();
    }
}

QString outputFolder(const RunReport& report)
{
    QString folder;
    for (const RunReportEntry& e : report.entries()) {
        if (e.outcome != RunOutcome::Done)
            continue;
        if (e.file.isEmpty())
            return QString();
        const QString own = QFileInfo(e.file).absolutePath();
        if (!folder.isEmpty() && own != folder)
            return QString();
        folder = own;
    }
    return folder;
}
