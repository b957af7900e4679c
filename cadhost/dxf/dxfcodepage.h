#pragma once

// The system's converters between a drawing's code page and text: glibc
// iconv on Linux (dxfcodepage_posix.cpp), MultiByteToWideChar and
// WideCharToMultiByte on Windows (dxfcodepage_windows.cpp). Code pages go by
// their iconv names ("CP932", "ISO-8859-1", "JOHAB"), as drawings record them.

#include <QByteArray>
#include <QString>

#include <memory>
#include <string_view>

namespace dxfcodepage {

// Bytes of one code page to text. Not thread-safe: one per reader.
class Decoder
{
public:
    explicit Decoder(const QString& encodingName);
    ~Decoder();
    Decoder(const Decoder&) = delete;
    Decoder& operator=(const Decoder&) = delete;

    // False when this system cannot convert from the code page.
    bool isValid() const;
    // A byte that starts no character of the code page (also the lead byte of
    // a character cut at the end) becomes U+FFFD, and decoding goes on at the
    // next byte.
    QString decode(std::string_view raw);

private:
    struct State;
    std::unique_ptr<State> m;
};

// Text to the bytes of one code page, a character at a time.
class Encoder
{
public:
    explicit Encoder(const QString& encodingName);
    ~Encoder();
    Encoder(const Encoder&) = delete;
    Encoder& operator=(const Encoder&) = delete;

    // The bytes of one character; empty when the code page lacks it or
    // this system cannot convert to the code page.
    QByteArray encode(char32_t ucs4);

private:
    struct State;
    std::unique_ptr<State> m;
};

} // namespace dxfcodepage
