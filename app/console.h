#pragma once

// The program's arguments and its standard output and error, as this
// edition has them. Text goes in as UTF-8.

#include <QByteArray>
#include <QIODevice>
#include <QStringList>
#include <memory>

namespace console {

enum class Stream { Output, Error };

// The arguments after the program's name.
QStringList arguments(int argc, char** argv);

// Gives a command line run its streams. The Windows program is a window
// program without a console of its own: streams that the caller did not
// redirect go to the console of the program that started it, if any.
void attachToParent();

// A device for one stream, as QTextStream's target.
std::unique_ptr<QIODevice> open(Stream which);

// Writes a whole message at once (before or beside the devices).
void write(Stream which, const QByteArray& utf8);

} // namespace console
