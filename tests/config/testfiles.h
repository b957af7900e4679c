#pragma once

// Small helpers for tests on real files in a temporary folder.

#include "config/textfile.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

#include "qtprinters.h"

inline void PrintTo(const QByteArray& bytes, std::ostream* os)
{
    *os << "bytes " << bytes.toHex(' ').toStdString();
}

namespace tarnwick {
inline void PrintTo(TextEncoding e, std::ostream* os)
{
    static const char* const names[] = {"Utf8", "Utf8Bom", "Utf16LE", "Utf16BE", "Cp932"};
    *os << names[int(e)];
}
} // namespace tarnwick

namespace testfiles {

// "図面" (drawing) in each encoding, written as raw bytes so that the tests do
// not depend on the code under test to produce them.
inline QByteArray zumenUtf8() { return QByteArrayLiteral("\xE5\x9B\xB3\xE9\x9D\xA2"); }
inline QByteArray zumenCp932() { return QByteArrayLiteral("\x90\x7D\x96\xCA"); }
inline QByteArray zumenUtf16LE() { return QByteArrayLiteral("\xF3\x56\x62\x97"); }
inline QByteArray zumenUtf16BE() { return QByteArrayLiteral("\x56\xF3\x97\x62"); }
inline QString zumen() { return QStringLiteral("図面"); }
inline QString emoji() { return QStringLiteral("\U0001F600"); }

inline QByteArray utf8Bom() { return QByteArrayLiteral("\xEF\xBB\xBF"); }

// ASCII text as UTF-16 bytes (one zero byte per character).
inline QByteArray asciiUtf16(const char* ascii, bool littleEndian)
{
    QByteArray out;
    for (const char* p = ascii; *p; ++p) {
        out.append(littleEndian ? *p : '\0');
        out.append(littleEndian ? '\0' : *p);
    }
    return out;
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

inline QByteArray readBytes(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArrayLiteral("<unreadable>");
    return file.readAll();
}

// A fixture with a fresh temporary folder.
class TempDirTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& name) const { return dir.filePath(name); }

    QTemporaryDir dir;
};

} // namespace testfiles
