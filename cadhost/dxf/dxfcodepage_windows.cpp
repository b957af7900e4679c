#include "dxfcodepage.h"

#include <windows.h>

// Windows' tables give a character to some bytes that glibc's iconv (the
// Linux edition's converter) refuses: the holes of the ANSI code pages
// (0x81 of 1252 becomes U+0081, 0x80 of 932 U+0080) and the lone bytes 932
// maps to private use (0xA0, 0xFD-0xFF). Those are refused here too, so a
// drawing reads the same on both.

namespace dxfcodepage {
namespace {

// The Windows code page of an iconv name; 0 when there is none.
UINT codePageOf(const QString& name)
{
    const QString n = name.trimmed().toUpper();
    bool ok = false;
    if (n.startsWith(u"CP")) {
        const uint number = n.mid(2).toUInt(&ok);
        return ok ? number : 0;
    }
    if (n.startsWith(u"ISO-8859-")) {
        const uint part = n.mid(9).toUInt(&ok);
        return ok && part >= 1 && part <= 15 ? 28590 + part : 0;
    }
    if (n == u"JOHAB")
        return 1361;
    if (n == u"MACINTOSH")
        return 10000;
    return 0;
}

bool isAnsiCodePage(UINT cp)
{
    return cp == 874 || cp == 932 || cp == 936 || cp == 949 || (cp >= 1250 && cp <= 1258);
}

// Whether one lone byte's character is what iconv gives it, not one of the
// holes above.
bool lonelyByteDecodes(UINT cp, char16_t c)
{
    if (c >= 0x80 && c <= 0x9f)
        return !isAnsiCodePage(cp); // 950 keeps 0x80 as U+0080, as iconv does
    return !(c >= 0xe000 && c <= 0xf8ff);
}

// The characters of bytes that form one character, or nothing.
QString decodeUnit(UINT cp, const char* bytes, int length)
{
    wchar_t wide[4];
    const int n = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes, length, wide, 4);
    if (n <= 0)
        return {};
    QString text = QString::fromWCharArray(wide, n);
    if (length == 1 && static_cast<unsigned char>(bytes[0]) >= 0x80
        && (n != 1 || !lonelyByteDecodes(cp, text.at(0).unicode())))
        return {};
    return text;
}

// The whole text in one call, when every byte decodes and no character is
// one a hole could have given (else null: decode goes character by character).
QString decodeWhole(UINT cp, std::string_view raw)
{
    if (raw.size() > size_t(1) << 30)
        return {};
    const int length = int(raw.size());
    const int n = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, raw.data(), length, nullptr, 0);
    if (n <= 0)
        return {};
    std::wstring wide(size_t(n), L'\0');
    if (MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, raw.data(), length, wide.data(), n) != n)
        return {};
    for (const wchar_t c : wide)
        if ((c >= 0x80 && c <= 0x9f) || (c >= 0xe000 && c <= 0xf8ff))
            return {};
    return QString::fromStdWString(wide);
}

} // namespace

struct Decoder::State
{
    UINT cp = 0;
    UINT maxCharSize = 1;
};

Decoder::Decoder(const QString& encodingName) : m(std::make_unique<State>())
{
    const UINT cp = codePageOf(encodingName);
    CPINFO info{};
    if (cp == 0 || !IsValidCodePage(cp) || !GetCPInfo(cp, &info))
        return;
    m->cp = cp;
    m->maxCharSize = info.MaxCharSize;
}

Decoder::~Decoder() = default;

bool Decoder::isValid() const
{
    return m->cp != 0;
}

QString Decoder::decode(std::string_view raw)
{
    if (m->cp == 0)
        return QString::fromLatin1(raw.data(), qsizetype(raw.size()));
    if (QString whole = decodeWhole(m->cp, raw); !whole.isNull())
        return whole;
    // Character by character, so that a byte that starts none is marked and
    // the next one read afresh, as iconv is driven on Linux.
    QString out;
    out.reserve(qsizetype(raw.size()));
    const char* at = raw.data();
    const char* const end = at + raw.size();
    while (at < end) {
        const auto byte = static_cast<unsigned char>(*at);
        if (byte < 0x80) {
            out += QLatin1Char(char(byte));
            ++at;
            continue;
        }
        const bool lead = m->maxCharSize > 1 && IsDBCSLeadByteEx(m->cp, byte);
        const int length = lead ? 2 : 1;
        const QString text = end - at >= length ? decodeUnit(m->cp, at, length) : QString();
        if (text.isEmpty()) {
            out += QChar(QChar::ReplacementCharacter);
            ++at;
            continue;
        }
        out += text;
        at += length;
    }
    return out;
}

struct Encoder::State
{
    UINT cp = 0;
};

Encoder::Encoder(const QString& encodingName) : m(std::make_unique<State>())
{
    const UINT cp = codePageOf(encodingName);
    if (cp != 0 && IsValidCodePage(cp))
        m->cp = cp;
}

Encoder::~Encoder() = default;

QByteArray Encoder::encode(char32_t ucs4)
{
    if (m->cp == 0)
        return {};
    const std::wstring wide = QString::fromUcs4(&ucs4, 1).toStdWString();
    char out[16];
    BOOL usedDefault = FALSE;
    // No best fit: a character the code page lacks must not turn into a
    // look-alike (or '?'), it is escaped by the caller.
    const int n = WideCharToMultiByte(m->cp, WC_NO_BEST_FIT_CHARS, wide.data(), int(wide.size()), out,
                                      int(sizeof out), nullptr, &usedDefault);
    if (n <= 0 || usedDefault)
        return {};
    return QByteArray(out, n);
}

} // namespace dxfcodepage
