/*
 * Converts text through glibc's iconv, with UTF-8 as the middle form between a code page and
 * QString. Each object opens one descriptor in its constructor and closes it in its destructor.
 * The descriptor keeps conversion state between calls, so decode and encode both reset it before
 * they start.
 */
#include "dxfcodepage.h"

#include <cerrno>
#include <iconv.h>

namespace dxfcodepage {
namespace {

// What iconv_open returns on failure; a State holding it has nothing to close.
const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

} // namespace

struct Decoder::State
{
    iconv_t cd = kNone;
};

Decoder::Decoder(const QString& encodingName) : m(std::make_unique<State>())
{
    m->cd = iconv_open("UTF-8", encodingName.toLatin1().constData());
}

Decoder::~Decoder()
{
    if (m->cd != kNone)
        iconv_close(m->cd);
}

bool Decoder::isValid() const
{
    return m->cd != kNone;
}

QString Decoder::decode(std::string_view raw)
{
    const iconv_t cd = m->cd;
    // Without a converter each byte becomes the character of the same value: 0xE9 gives U+00E9.
    if (cd == kNone)
        return QString::fromLatin1(raw.data(), qsizetype(raw.size()));
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    QByteArray out;
    // Room for three UTF-8 bytes per input byte: 4 bytes get 28. The E2BIG branch grows it if that
    // falls short.
    out.resize(qsizetype(raw.size()) * 3 + 16);
    char* in = const_cast<char*>(raw.data());
    size_t inLeft = raw.size();
    char* dst = out.data();
    size_t dstLeft = static_cast<size_t>(out.size());
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &dstLeft) != static_cast<size_t>(-1))
            break;
        if (errno == E2BIG) {
            // Resizing may move the buffer, so dst is rebuilt from its offset; in and inLeft
            // already stand at the first unconverted byte.
            const qsizetype used = dst - out.data();
            out.resize(out.size() * 2);
            dst = out.data() + used;
            dstLeft = static_cast<size_t>(out.size() - used);
            continue;
        }
        // EILSEQ or EINVAL (cut multibyte character): mark it and go on.
        if (dstLeft < 3) {
            const qsizetype used = dst - out.data();
            out.resize(out.size() + 16);
            dst = out.data() + used;
            dstLeft = static_cast<size_t>(out.size() - used);
        }
        static constexpr char kReplacement[] = "\xEF\xBF\xBD";
        for (int i = 0; i < 3; ++i)
            *dst++ = kReplacement[i];
        dstLeft -= 3;
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    // Writes out a character the converter may still hold back, so it must come before the length
    // is taken from dst.
    iconv(cd, nullptr, nullptr, &dst, &dstLeft);
    out.truncate(dst - out.data());
    return QString::fromUtf8(out);
}

struct Encoder::State
{
    iconv_t cd = kNone;
};

Encoder::Encoder(const QString& encodingName) : m(std::make_unique<State>())
{
    // iconv_open takes the target first, hence the reverse order of the Decoder's.
    m->cd = iconv_open(encodingName.toLatin1().constData(), "UTF-8");
}

Encoder::~Encoder()
{
    if (m->cd != kNone)
        iconv_close(m->cd);
}

QByteArray Encoder::encode(char32_t ucs4)
{
    if (m->cd == kNone)
        return {};
    QByteArray in = QString::fromUcs4(&ucs4, 1).toUtf8();
    char out[16];
    char* src = in.data();
    size_t srcLeft = size_t(in.size());
    char* dst = out;
    size_t dstLeft = sizeof out;
    iconv(m->cd, nullptr, nullptr, nullptr, nullptr);
    if (iconv(m->cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1)
        || iconv(m->cd, nullptr, nullptr, &dst, &dstLeft) == size_t(-1))
        return {};
    return QByteArray(out, dst - out);
}

} // namespace dxfcodepage
