#pragma once

// The two ways a DXF file stores its groups: ASCII (a group code line, then
// a value line) and binary (typed values after a sentinel). Both hand the
// reader the same pairs: a group code and its value as text, with the byte
// range of string values in the file, so that everything after them is
// shared. Private to the reader.

#include "dxfreader.h"

#include <QString>

#include <array>
#include <charconv>
#include <climits>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace dxfgroups {

using Bytes = std::string_view;
using namespace Qt::StringLiterals;

inline constexpr Bytes kBinarySentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};
// Codes above this one exist in no DXF version.
inline constexpr int kMaxCode = 1071;

inline Bytes trimBlanks(Bytes v)
{
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t'))
        v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t'))
        v.remove_suffix(1);
    return v;
}

// Raw bytes quoted for a message: short, no control characters.
inline QString snippet(Bytes v)
{
    constexpr size_t kMax = 40;
    QString text = QString::fromUtf8(v.data(), static_cast<qsizetype>(std::min(v.size(), kMax)));
    for (QChar& c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u'?';
    }
    if (v.size() > kMax)
        text += u"…"_s;
    return u"“"_s + text + u"”"_s;
}

struct Pair
{
    int code = 0;
    Bytes value;
    qint64 valueOffset = 0; // in the file; meaningful for string values
    qint64 where = 0;       // of the group code: its line (ASCII) or byte offset (binary)
};

// Splits an ASCII file into group code / value line pairs without copying.
class AsciiSource
{
public:
    AsciiSource(Bytes data, size_t start, const QString& fileName)
        : m_data(data), m_pos(start), m_fileName(fileName)
    {
    }

    // where < 0: no place in the file.
    [[noreturn]] void fail(qint64 where, const QString& detail) const
    {
        throw DxfError(m_fileName, where <= 0 ? 0 : where > INT_MAX ? INT_MAX : static_cast<int>(where), detail);
    }
    // A value that cannot be read: the line below its group code.
    [[noreturn]] void failValue(qint64 where, qint64 /*valueOffset*/, const QString& detail) const
    {
        fail(where + 1, detail);
    }
    static QString place(qint64 where) { return u"line %1"_s.arg(where); }
    // Where the data ends, for "ends inside ..." messages.
    qint64 end() const { return m_line; }

    // False when the data ends where a group code would start.
    bool next(Pair& pair)
    {
        Bytes codeLine;
        qint64 offset = 0;
        if (!readLine(codeLine, offset))
            return false;
        pair.where = m_line;
        pair.code = parseCode(codeLine);
        if (!readLine(pair.value, pair.valueOffset))
            fail(pair.where, u"group code %1 has no value line: the file ends here (truncated?)"_s.arg(pair.code));
        return true;
    }

private:
    bool readLine(Bytes& line, qint64& offset)
    {
        if (m_pos >= m_data.size())
            return false;
        const char* begin = m_data.data() + m_pos;
        const size_t left = m_data.size() - m_pos;
        const auto* newline = static_cast<const char*>(std::memchr(begin, '\n', left));
        size_t length = newline ? static_cast<size_t>(newline - begin) : left;
        m_pos += newline ? length + 1 : length;
        if (length > 0 && begin[length - 1] == '\r')
            --length;
        line = Bytes(begin, length);
        offset = static_cast<qint64>(begin - m_data.data());
        ++m_line;
        return true;
    }

    int parseCode(Bytes raw) const
    {
        // Nearly every code is a bare number of one to three digits.
        if (!raw.empty() && raw.size() <= 3 && raw.front() != '0') {
            int code = 0;
            bool digits = true;
            for (const char c : raw) {
                digits = digits && c >= '0' && c <= '9';
                code = code * 10 + (c - '0');
            }
            if (digits)
                return code;
        }
        const Bytes digits = trimBlanks(raw);
        int code = 0;
        const char* end = digits.data() + digits.size();
        const auto [ptr, ec] = std::from_chars(digits.data(), end, code);
        const bool ok = !digits.empty() && digits.front() != '-' && ec == std::errc() && ptr == end
                        && code <= kMaxCode;
        if (ok)
            return code;
        if (m_line == 1)
            fail(m_line, u"not a DXF file: the first line should be a group code, found %1"_s.arg(snippet(raw)));
        fail(m_line, u"expected a group code, found %1"_s.arg(snippet(raw)));
    }

    Bytes m_data;
    size_t m_pos = 0;
    qint64 m_line = 0;
    const QString& m_fileName;
};

// Reads binary DXF: the sentinel, then each group code (two bytes, little
// endian; one byte in R12 files, where 255 announces a two-byte code) and
// its value, typed by the code's range. Strings end with a NUL and stay in
// the file; numbers are written out as text into storage of the source's
// own, kept until the record after the one they belong to begins.
class BinarySource
{
public:
    BinarySource(Bytes data, const QString& fileName) : m_data(data), m_pos(kBinarySentinel.size()), m_fileName(fileName)
    {
        m_oneByteCodes = oneByteCodes();
    }

    [[noreturn]] void fail(qint64 where, const QString& detail) const
    {
        if (where < 0)
            throw DxfError(m_fileName, 0, detail);
        throw DxfError(m_fileName, 0, u"%1: %2"_s.arg(place(where), detail));
    }
    [[noreturn]] void failValue(qint64 /*where*/, qint64 valueOffset, const QString& detail) const
    {
        fail(valueOffset, detail);
    }
    static QString place(qint64 where) { return u"byte %1"_s.arg(where); }
    qint64 end() const { return static_cast<qint64>(m_data.size()); }

    bool next(Pair& pair)
    {
        if (m_pos >= m_data.size())
            return false;
        if (m_afterZero)
            m_text.reset();
        pair.where = static_cast<qint64>(m_pos);
        pair.code = readCode();
        m_afterZero = pair.code == 0;
        readValue(pair);
        return true;
    }

private:
    enum class Kind { String, Int16, Int32, Int64, Double, Bool, Chunk };

    // The value types ezdxf reads and writes by code.
    static Kind kindOf(int code)
    {
        const auto in = [code](int first, int last) { return code >= first && code <= last; };
        if (in(310, 319) || code == 1004)
            return Kind::Chunk;
        if (in(60, 79) || in(170, 179) || in(270, 289) || in(370, 389) || in(400, 409) || in(1060, 1070))
            return Kind::Int16;
        if (in(90, 99) || in(420, 429) || in(440, 459) || code == 1071)
            return Kind::Int32;
        if (in(160, 169))
            return Kind::Int64;
        if (in(10, 59) || in(110, 149) || in(210, 239) || in(460, 469) || in(1010, 1059))
            return Kind::Double;
        if (in(290, 299))
            return Kind::Bool;
        return Kind::String;
    }

    // R12 and older write one-byte codes (255 escapes a two-byte one). The
    // file's structure decides: the first groups are read under each width
    // and the one under which more of them make sense wins (under the wrong
    // width "0 SECTION" already gives a code past the last one or an empty
    // name). Only when both read alike (a file of a group or two) does
    // $ACADVER's group 1 decide, then the first group.
    bool oneByteCodes() const
    {
        constexpr size_t kTrial = 24;
        const size_t one = groupsThatRead(true, kTrial), two = groupsThatRead(false, kTrial);
        if (one != two)
            return one > two;
        constexpr Bytes kVariable{"$ACADVER\0", 9};
        const Bytes head = m_data.substr(0, 1024);
        const size_t at = head.find(kVariable);
        if (at != Bytes::npos && at + kVariable.size() + 2 < head.size()) {
            const Bytes after = head.substr(at + kVariable.size());
            if (after[0] == 1 && after[1] == 'A')
                return true;
            if (after[0] == 1 && after[1] == 0)
                return false;
        }
        return m_data.size() > m_pos + 1 && m_data[m_pos + 1] != '\0';
    }

    // How many of the first groups (up to most) read under this code width:
    // a code up to the last one, its value inside the file, a 0 group's value
    // a record name (SECTION, LINE, EOF), a 9 group's a header variable.
    size_t groupsThatRead(bool oneByte, size_t most) const
    {
        size_t pos = m_pos, n = 0;
        const auto byteAt = [this](size_t i) { return static_cast<unsigned char>(m_data[i]); };
        for (; n < most && pos < m_data.size(); ++n) {
            int code = 0;
            if (oneByte && byteAt(pos) != 255) {
                code = byteAt(pos);
                pos += 1;
            } else {
                const size_t at = oneByte ? pos + 1 : pos;
                if (m_data.size() < at + 2)
                    break;
                code = byteAt(at) | (byteAt(at + 1) << 8);
                pos = at + 2;
            }
            if (code > kMaxCode)
                break;
            size_t size = 0;
            switch (kindOf(code)) {
            case Kind::String: {
                const size_t nul = m_data.find('\0', pos);
                if (nul == Bytes::npos)
                    return n;
                const Bytes value = m_data.substr(pos, nul - pos);
                if (code == 0 && !isRecordName(value))
                    return n;
                if (code == 9 && (value.size() < 2 || value[0] != '$'))
                    return n;
                size = value.size() + 1;
                break;
            }
            case Kind::Int16: size = 2; break;
            case Kind::Int32: size = 4; break;
            case Kind::Int64:
            case Kind::Double: size = 8; break;
            case Kind::Bool: size = 1; break;
            case Kind::Chunk: size = pos < m_data.size() ? 1 + byteAt(pos) : 1; break;
            }
            if (m_data.size() - pos < size)
                break;
            pos += size;
        }
        return n;
    }

    static bool isRecordName(Bytes v)
    {
        if (v.empty())
            return false;
        for (const char c : v) {
            if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'))
                return false;
        }
        return true;
    }

    // code -1: a group code is being read.
    const unsigned char* need(size_t bytes, qint64 where, int code)
    {
        if (m_data.size() - m_pos < bytes && code < 0)
            fail(where, u"the file ends inside a group code (truncated?)"_s);
        if (m_data.size() - m_pos < bytes)
            fail(where, u"group %1 is cut short: the file ends inside it (truncated?)"_s.arg(code));
        const auto* at = reinterpret_cast<const unsigned char*>(m_data.data() + m_pos);
        m_pos += bytes;
        return at;
    }

    int readCode()
    {
        const qint64 where = static_cast<qint64>(m_pos);
        int code = 0;
        if (m_oneByteCodes) {
            code = *need(1, where, -1);
            if (code == 255) {
                const unsigned char* b = need(2, where, -1);
                code = b[0] | (b[1] << 8);
            }
        } else {
            const unsigned char* b = need(2, where, -1);
            code = b[0] | (b[1] << 8);
        }
        if (code > kMaxCode)
            fail(where, u"expected a group code, found %1"_s.arg(code));
        return code;
    }

    template <class T>
    T little(const unsigned char* b)
    {
        std::make_unsigned_t<T> v = 0;
        for (size_t i = sizeof(T); i-- > 0;)
            v = static_cast<std::make_unsigned_t<T>>((v << 8) | b[i]);
        T out;
        std::memcpy(&out, &v, sizeof out);
        return out;
    }

    void readValue(Pair& pair)
    {
        const qint64 where = pair.where;
        const int code = pair.code;
        pair.valueOffset = static_cast<qint64>(m_pos);
        switch (kindOf(code)) {
        case Kind::String: {
            const char* begin = m_data.data() + m_pos;
            const auto* nul = static_cast<const char*>(std::memchr(begin, '\0', m_data.size() - m_pos));
            if (!nul)
                fail(where, u"the string of group %1 has no end: the file ends inside it (truncated?)"_s.arg(code));
            pair.value = Bytes(begin, static_cast<size_t>(nul - begin));
            m_pos += pair.value.size() + 1;
            return;
        }
        case Kind::Int16:
            return number(pair, little<qint16>(need(2, where, code)));
        case Kind::Int32:
            return number(pair, little<qint32>(need(4, where, code)));
        case Kind::Int64:
            return number(pair, little<qint64>(need(8, where, code)));
        case Kind::Bool:
            return number(pair, int(*need(1, where, code)));
        case Kind::Double: {
            const quint64 bits = little<quint64>(need(8, where, code));
            double v;
            std::memcpy(&v, &bits, sizeof v);
            return number(pair, v);
        }
        case Kind::Chunk: {
            const size_t length = *need(1, where, code);
            const unsigned char* b = need(length, where, code);
            char* out = m_text.take(length * 2);
            static constexpr char kHex[] = "0123456789ABCDEF";
            for (size_t i = 0; i < length; ++i) {
                out[2 * i] = kHex[b[i] >> 4];
                out[2 * i + 1] = kHex[b[i] & 15];
            }
            pair.value = Bytes(out, length * 2);
            return;
        }
        }
    }

    template <class T>
    void number(Pair& pair, T v)
    {
        char buffer[32];
        const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
        const size_t length = ec == std::errc() ? static_cast<size_t>(end - buffer) : 0;
        char* out = m_text.take(length);
        std::memcpy(out, buffer, length);
        pair.value = Bytes(out, length);
    }

    // Blocks that never move, so earlier values stay valid while more are added.
    class Storage
    {
    public:
        char* take(size_t bytes)
        {
            while (m_block < m_blocks.size() && m_used + bytes > kBlock) {
                ++m_block;
                m_used = 0;
            }
            if (m_block == m_blocks.size())
                m_blocks.push_back(std::make_unique<std::array<char, kBlock>>());
            char* at = m_blocks[m_block]->data() + m_used;
            m_used += bytes;
            return at;
        }
        void reset()
        {
            m_block = 0;
            m_used = 0;
        }

    private:
        static constexpr size_t kBlock = 64 * 1024; // more than the largest value (a 255-byte chunk as hex)
        std::vector<std::unique_ptr<std::array<char, kBlock>>> m_blocks;
        size_t m_block = 0;
        size_t m_used = 0;
    };

    Bytes m_data;
    size_t m_pos;
    const QString& m_fileName;
    bool m_oneByteCodes = false;
    bool m_afterZero = false;
    Storage m_text;
};

} // namespace dxfgroups
