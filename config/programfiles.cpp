#include "config/programfiles.h"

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
    const qsizetype dot = path.lastIndexOf(u'.');
    return dot > lastSeparator(path) ? path.left(dot) : path;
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

} // namespace tarnwick
