#pragma once

// The code page of text files that have no byte order mark and are not
// UTF-8: files from earlier runs on Japanese Windows. On Linux that is CP932
// (through ICU); on Windows the system's ANSI code page (GetACP(), CP932 on
// Japanese Windows) through MultiByteToWideChar / WideCharToMultiByte.

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tarnwick::codepage {

// Its name for messages: "CP932".
QString name();

struct Decoded
{
    QString text;
    bool error = false; // bytes that are no text in the code page (text then holds replacements)
};

Decoded decode(QByteArrayView bytes);

// nullopt when the text has a character the code page cannot carry; never
// a silent best-fit substitute.
std::optional<QByteArray> encode(const QString& text);

} // namespace tarnwick::codepage
