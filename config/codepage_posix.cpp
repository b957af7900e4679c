#include "codepage.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <stdexcept>

namespace tarnwick::codepage {
namespace {

// Qt reaches CP932 through ICU (windows-31j: 0x5C is the backslash, 0x8160 is U+FF5E).
constexpr const char* kCp932 = "CP932";

// Stateless: a truncated sequence at the end counts as an error instead of
// waiting for more input. ConvertInitialBom: a BOM is the caller's business.
constexpr QStringConverter::Flags kDecodeFlags =
    QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

} // namespace

QString name()
{
    return QStringLiteral("CP932");
}

Decoded decode(QByteArrayView bytes)
{
    QStringDecoder decoder(kCp932, kDecodeFlags);
    if (!decoder.isValid())
        throw std::runtime_error("CP932 text conversion is not available (Qt built without ICU)");
    QString text = decoder.decode(bytes);
    return {std::move(text), decoder.hasError()};
}

std::optional<QByteArray> encode(const QString& text)
{
    QStringEncoder encoder(kCp932, QStringConverter::Flag::Stateless);
    if (!encoder.isValid())
        throw std::runtime_error("CP932 text conversion is not available (Qt built without ICU)");
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    return bytes;
}

} // namespace tarnwick::codepage
