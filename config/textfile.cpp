#include "config/textfile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace tarnwick {

namespace {

// Qt reaches CP932 through ICU (windows-31j: 0x5C is the backslash, 0x8160 is U+FF5E).
constexpr const char* kCp932 = "CP932";

// Stateless: a truncated sequence at the end counts as an error instead of
// waiting for more input. ConvertInitialBom: we strip the BOM ourselves, a
// second one belongs to the text.
constexpr QStringConverter::Flags kDecodeFlags =
    QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom;

constexpr QByteArrayView kUtf8Bom("\xEF\xBB\xBF", 3);
constexpr QByteArrayView kUtf16LEBom("\xFF\xFE", 2);
constexpr QByteArrayView kUtf16BEBom("\xFE\xFF", 2);

QByteArray withBom(QByteArrayView bom, const QByteArray& body)
{
    return bom.toByteArray() + body;
}

QStringDecoder cp932Decoder()
{
    QStringDecoder decoder(kCp932, kDecodeFlags);
    if (!decoder.isValid())
        throw std::runtime_error("CP932 text conversion is not available (Qt built without ICU)");
    return decoder;
}

QString decodeWith(QStringConverter::Encoding encoding, QByteArrayView bytes)
{
    QStringDecoder decoder(encoding, kDecodeFlags);
    return decoder.decode(bytes);
}

// nullopt when the text has a character CP932 cannot carry. The decode check
// also catches any silent best-fit substitution.
std::optional<QByteArray> encodeCp932(const QString& text)
{
    QStringEncoder encoder(kCp932, QStringConverter::Flag::Stateless);
    if (!encoder.isValid())
        throw std::runtime_error("CP932 text conversion is not available (Qt built without ICU)");
    QByteArray bytes = encoder.encode(text);
    if (encoder.hasError())
        return std::nullopt;
    QStringDecoder decoder = cp932Decoder();
    if (decoder.decode(bytes) != text || decoder.hasError())
        return std::nullopt;
    return bytes;
}

QByteArray encodeWith(QStringConverter::Encoding encoding, const QString& text)
{
    QStringEncoder encoder(encoding, QStringConverter::Flag::Stateless);
    return encoder.encode(text);
}

} // namespace

ConfigFileError::ConfigFileError(const QString& message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{
}

ConfigFileError ConfigFileError::cannotRead(const QString& path, const QString& reason)
{
    return ConfigFileError(QStringLiteral("ファイル \"%1\" を読み込めません。(%2)").arg(path, reason));
}

ConfigFileError ConfigFileError::cannotWrite(const QString& path, const QString& reason)
{
    return ConfigFileError(QStringLiteral("ファイル \"%1\" に書き込めません。(%2)").arg(path, reason));
}

QList<TextLine> splitLinesKeepingEnds(const QString& text)
{
    QList<TextLine> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        const qsizetype endLength = (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n') ? 2 : 1;
        lines.append({text.sliced(start, i - start), text.sliced(i, endLength)});
        i += endLength - 1;
        start = i + 1;
    }
    if (start < text.size())
        lines.append({text.sliced(start), QString()});
    return lines;
}

TextFile decodeText(const QByteArray& bytes)
{
    if (bytes.startsWith(kUtf8Bom))
        return {decodeWith(QStringConverter::Utf8, QByteArrayView(bytes).sliced(kUtf8Bom.size())), TextEncoding::Utf8Bom};
    if (bytes.startsWith(kUtf16LEBom))
        return {decodeWith(QStringConverter::Utf16LE, QByteArrayView(bytes).sliced(kUtf16LEBom.size())), TextEncoding::Utf16LE};
    if (bytes.startsWith(kUtf16BEBom))
        return {decodeWith(QStringConverter::Utf16BE, QByteArrayView(bytes).sliced(kUtf16BEBom.size())), TextEncoding::Utf16BE};

    QStringDecoder utf8(QStringConverter::Utf8, kDecodeFlags);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return {text, TextEncoding::Utf8};
    QStringDecoder cp932 = cp932Decoder();
    const QString cp932Text = cp932.decode(bytes);
    return {cp932Text, TextEncoding::Cp932, cp932.hasError()};
}

EncodedText encodeText(const QString& text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8:
        return {text.toUtf8(), encoding};
    case TextEncoding::Utf8Bom:
        break;
    case TextEncoding::Utf16LE:
        return {withBom(kUtf16LEBom, encodeWith(QStringConverter::Utf16LE, text)), encoding};
    case TextEncoding::Utf16BE:
        return {withBom(kUtf16BEBom, encodeWith(QStringConverter::Utf16BE, text)), encoding};
    case TextEncoding::Cp932:
        if (std::optional<QByteArray> bytes = encodeCp932(text))
            return {*bytes, encoding};
        break;
    }
    return {withBom(kUtf8Bom, text.toUtf8()), TextEncoding::Utf8Bom};
}

TextFile readTextFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ConfigFileError::cannotRead(path, file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ConfigFileError::cannotRead(path, file.errorString());
    TextFile decoded = decodeText(bytes);
    // Such a file is left alone: reading it as it is would lose its bytes
    // at the next write.
    if (decoded.undecodable)
        throw ConfigFileError::cannotRead(path, QStringLiteral("UTF-8 でも CP932 でもない文字があります"));
    return decoded;
}

std::optional<TextFile> readTextFileIfExists(const QString& path)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return readTextFile(path);
}

TextEncoding writeTextFile(const QString& path, const QString& text, TextEncoding encoding)
{
    const EncodedText encoded = encodeText(text, encoding);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ConfigFileError::cannotWrite(path, file.errorString());
    file.write(encoded.bytes);
    // commit() reports a failed write as well as a failed rename.
    if (!file.commit())
        throw ConfigFileError::cannotWrite(path, file.errorString());
    return encoded.encoding;
}

} // namespace tarnwick
