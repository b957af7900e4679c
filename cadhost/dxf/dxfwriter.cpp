#include "dxfwriter.h"

#include "dxfcodepage.h"
#include "dxfreader.h"
#include "dxftext.h"

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// One character at a time through the code page: a character the code page
// lacks, or one that does not come back as itself, gives no bytes.
class CodePageEncoder
{
public:
    explicit CodePageEncoder(const QString& encodingName) : m_encoder(encodingName), m_decoder(encodingName) {}

    // The bytes of one character, empty when the code page cannot hold it.
    QByteArray encode(char32_t ucs4)
    {
        const QByteArray bytes = m_encoder.encode(ucs4);
        if (bytes.isEmpty())
            return {};
        // Some code pages map two characters to one code: keep only exact ones.
        if (m_decoder.decode(std::string_view(bytes.constData(), size_t(bytes.size())))
            != QString::fromUcs4(&ucs4, 1))
            return {};
        return bytes;
    }

private:
    dxfcodepage::Encoder m_encoder;
    DxfTextDecoder m_decoder;
};

bool isHex(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// A backslash that a reader would take for the start of "\U+XXXX".
bool startsEscape(const QString& text, qsizetype at)
{
    if (text.mid(at, 3) != u"\\U+")
        return false;
    // All four digits must be there: "\U+12" at the end of a text is no escape to the reader and
    // can be stored as it is.
    for (qsizetype i = at + 3; i < at + 7; ++i)
        if (i >= text.size() || !isHex(text.at(i)))
            return false;
    return true;
}

QByteArray escape(char16_t unit)
{
    // Upper-case digits: readers such as ezdxf take no others.
    return "\\U+" + QByteArray::number(unit, 16).toUpper().rightJustified(4, '0');
}

} // namespace

QByteArray dxfEncodeText(const QString& text, const QString& encodingName, const QString& fileName)
{
    for (const QChar c : text)
        if (c == u'\n' || c == u'\r' || c == u'\0')
            throw DxfError(fileName, 0, u"an attribute value must be one line without NUL"_s);
    const bool utf8 = encodingName.compare(u"UTF-8", Qt::CaseInsensitive) == 0;
    std::optional<CodePageEncoder> encoder;
    if (!utf8)
        encoder.emplace(encodingName);
    QByteArray out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c == u'\\' && startsEscape(text, i)) {
            // Just the backslash is escaped and the rest follows as plain text: "\U+0041" is
            // stored as "\U+005CU+0041", which decodes to the backslash followed by the untouched
            // "U+0041".
            out += escape(c.unicode());
            ++i;
            continue;
        }
        const bool pair = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        if (utf8) {
            out += text.mid(i, units).toUtf8();
        } else if (c.unicode() < 0x80) {
            out += char(c.unicode());
        } else {
            const char32_t ucs4 = pair ? QChar::surrogateToUcs4(c, text.at(i + 1)) : c.unicode();
            // An unpaired surrogate is no character that iconv could convert, so it goes straight
            // to the escape branch.
            const QByteArray bytes = c.isSurrogate() && !pair ? QByteArray() : encoder->encode(ucs4);
            if (!bytes.isEmpty()) {
                out += bytes;
            } else {
                // A pair gives two escapes, high half first, which dxfDecodeUnicodeEscapes() joins
                // again into one character.
                for (qsizetype u = i; u < i + units; ++u)
                    out += escape(text.at(u).unicode());
            }
        }
        i += units;
    }
    return out;
}

QByteArray dxfReplaceValues(const QByteArray& data, QList<DxfValueEdit> edits, const QString& fileName)
{
    // The list is this function's own copy, so callers may pass edits in whatever order they like.
    // The single forward pass below depends on ascending offsets.
    std::sort(edits.begin(), edits.end(),
              [](const DxfValueEdit& a, const DxfValueEdit& b) { return a.offset < b.offset; });
    QByteArray out;
    out.reserve(data.size() + 256);
    qint64 done = 0;
    for (const DxfValueEdit& e : edits) {
        // done is the end of the previous range, so this test catches overlaps and, because done
        // starts at 0, negative offsets. Ranges that merely touch are accepted.
        if (e.offset < done || e.length < 0 || e.offset + e.length > data.size())
            throw DxfError(fileName, 0, u"value range %1+%2 lies outside the file or overlaps another"_s
                                            .arg(e.offset).arg(e.length));
        // Replacing 1+2 of "abcdef" by "X" copies "a", appends "X" and sets done to 3; the tail
        // "def" follows after the loop, giving "aXdef".
        out.append(data.constData() + done, e.offset - done);
        out.append(e.bytes);
        done = e.offset + e.length;
    }
    out.append(data.constData() + done, data.size() - done);
    return out;
}
