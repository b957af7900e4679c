/*
 * Settles which folder the settings and definition files are used from and gets it ready. File
 * names and folders are cut from the program path as plain text. preparedProgramPath runs the
 * whole sequence: it picks the folder, makes it if needed, copies in what is missing and returns a
 * path from which the naming functions derive the files to use.
 */
#include "config/programfiles.h"

#include "programfiles_platform.h"
#include "safefile.h"
#include "userfolders.h"
#include "writeguard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace tarnwick {

namespace {

qsizetype lastSeparator(const QString& path)
{
    return std::max({path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'), path.lastIndexOf(u':')});
}

// The path without its extension and without the dot before it.
QString withoutExtension(const QString& path)
{
    // In /opt/v1.2/tarnwick the last dot (index 7) lies before the last separator (index 9), so
    // the path stays whole; with neither present, -1 > -1 is false as well.
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > lastSeparator(path) ? path.left(dot) : path;
}

void copyIfMissing(const QString& from, const QString& to)
{
    // A file already there wins, so the user's own changes survive later starts.
    if (QFile::exists(to) || !QFile::exists(from))
        return;
    // Through the checked writer: a copy cut short on a full disk would
    // later be read as the user's settings.
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly)) {
        qWarning("%s を %s にコピーできません: %s", qUtf8Printable(from), qUtf8Printable(to),
                 qUtf8Printable(source.errorString()));
        return;
    }
    try {
        // The copy is the user's own file, even when the original is read-only.
        safefile::writeFile(writeguard::require(to), source.readAll(), {.mode = 0644});
    } catch (const safefile::WriteError& e) {
        qWarning("%s を %s にコピーできません: %s", qUtf8Printable(from), qUtf8Printable(to), qUtf8Printable(e.japaneseReason()));
    }
}

} // namespace

QString programFolder(const QString& programPath)
{
    return programPath.left(lastSeparator(programPath) + 1);
}

QString settingsFilePath(const QString& programPath)
{
    return withoutExtension(programPath) + QStringLiteral("ini");
}

QString definitionFilePath(const QString& programPath)
{
    return withoutExtension(programPath) + QStringLiteral(".tsv");
}

QString programFilesFolder(const QString& programPath)
{
    const QString folder = programFolder(programPath);
    return usableBesideProgram(folder) ? folder : userfolders::configFolder();
}

QString preparedProgramPath(const QString& programPath)
{
    const QString folder = programFilesFolder(programPath);
    if (folder == programFolder(programPath))
        return programPath;
    if (!QFileInfo::exists(folder)) {
        // Only a folder made here is limited to its owner; an existing one keeps its permissions.
        // A failure is reported, and the path inside that folder is still returned.
        if (QDir().mkpath(folder))
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        else
            qWarning("フォルダー %s を作れません", qUtf8Printable(folder));
    }
    // For /usr/bin/tarnwick the folder part is 9 characters long, so mid(9) appends just tarnwick.
    const QString inFolder = folder + programPath.mid(programFolder(programPath).size());
    copyIfMissing(settingsFilePath(programPath), settingsFilePath(inFolder));
    copyIfMissing(definitionFilePath(programPath), definitionFilePath(inFolder));
    return inFolder;
}

} // namespace tarnwick
