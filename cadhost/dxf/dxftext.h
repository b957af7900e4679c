#pragma once

// Text of DXF string values: which encoding a drawing uses and how its raw
// bytes become a QString.

#include <QString>
#include <QStringView>

#include <memory>
#include <string_view>

namespace dxfcodepage {
class Decoder;
}

// The iconv name of the encoding a drawing's strings are stored in: "UTF-8"
// from R2007 (AC1021) on, else the one named by $DWGCODEPAGE ("CP932" for
// ANSI_932, ...). Unknown or missing code pages give "CP1252", as on the
// Windows hosts that write such files.
QString dxfTextEncodingName(QStringView acadVer, QStringView codePage);

// Replaces "\U+XXXX" escapes (four hex digits, either case) by the character;
// "\U+0000" and unpaired surrogates (which D-Bus strings cannot carry) by U+FFFD.
// ezdxf writes characters outside the BMP as "\U+" and eight digits; those
// are understood too.
QString dxfDecodeUnicodeEscapes(const QString& text);

// Turns raw value bytes into text: encoding first, escapes second (a
// backslash byte may be the trail byte of a Shift-JIS character).
// Undecodable bytes and NUL become U+FFFD. Not thread-safe: one per reader.
class DxfTextDecoder
{
public:
    explicit DxfTextDecoder(const QString& encodingName);
    ~DxfTextDecoder();
    DxfTextDecoder(const DxfTextDecoder&) = delete;
    DxfTextDecoder& operator=(const DxfTextDecoder&) = delete;

    // The encoding really used: the one asked for, or "ISO-8859-1" when this
    // system cannot convert from it.
    QString encodingName() const { return m_name; }
    QString decode(std::string_view raw);

private:
    QString convert(std::string_view raw);

    QString m_name;
    bool m_utf8 = false;
    std::unique_ptr<dxfcodepage::Decoder> m_codePage; // none for UTF-8 and Latin-1
};
