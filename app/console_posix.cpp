/*
 * Takes the arguments from argv and serves both output streams through the C library's stdout and
 * stderr.
 */
#include "console.h"

#include <QFile>
#include <cstdio>

namespace console {

namespace {

FILE* fileOf(Stream which)
{
    return which == Stream::Output ? stdout : stderr;
}

} // namespace

QStringList arguments(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

void attachToParent() {}

std::unique_ptr<QIODevice> open(Stream which)
{
    // As QTextStream(FILE*) opens its file.
    auto file = std::make_unique<QFile>();
    // A QFile opened on an existing FILE* does not close it, so stdout and stderr outlive the
    // device.
    file->open(fileOf(which), QIODevice::WriteOnly | QIODevice::Unbuffered);
    return file;
}

void write(Stream which, const QByteArray& utf8)
{
    FILE* file = fileOf(which);
    std::fwrite(utf8.constData(), 1, size_t(utf8.size()), file);
    // Bytes left in the C library's buffer would be lost on an abort.
    std::fflush(file);
}

} // namespace console
