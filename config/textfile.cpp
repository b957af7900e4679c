#include "config/textfile.h"

#include "config/codepage.h"
#include "config/safefile.h"
#include "config/writeguard.h"

#include <QFile>
#include <QHash>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace tarnwick {

namespace {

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

// nullopt when the text has a character the code page cannot carry. The
// decode check also catches any silent best-fit substitution.
std::optional<QByteArray> encodeCp932(const QString& text)
{
    std::optional<QByteArray> bytes = codepage::encode(text);
    if (!bytes)
        return std::nullopt;
    const codepage::Decoded back = codepage::decode(*bytes);
    if (back.error || back.text != text)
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
    const auto withBomDecoded = [&bytes](QStringConverter::Encoding decoding, QByteArrayView bom, TextEncoding encoding) {
        QStringDecoder decoder(decoding, kDecodeFlags);
        const QString text = decoder.decode(QByteArrayView(bytes).sliced(bom.size()));
        // Qt's UTF-16 decoder passes over a last odd byte without an error.
        const bool cut = decoding != QStringConverter::Utf8 && (bytes.size() - bom.size()) % 2 != 0;
        return TextFile{text, encoding, decoder.hasError() || cut, bytes};
    };
    if (bytes.startsWith(kUtf8Bom))
        return withBomDecoded(QStringConverter::Utf8, kUtf8Bom, TextEncoding::Utf8Bom);
    if (bytes.startsWith(kUtf16LEBom))
        return withBomDecoded(QStringConverter::Utf16LE, kUtf16LEBom, TextEncoding::Utf16LE);
    if (bytes.startsWith(kUtf16BEBom))
        return withBomDecoded(QStringConverter::Utf16BE, kUtf16BEBom, TextEncoding::Utf16BE);

    QStringDecoder utf8(QStringConverter::Utf8, kDecodeFlags);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return {text, TextEncoding::Utf8, false, bytes};
    const codepage::Decoded cp932 = codepage::decode(bytes);
    return {cp932.text, TextEncoding::Cp932, cp932.error, bytes};
}

bool hasLoneSurrogate(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            return true;
    }
    return false;
}

QString withoutLoneSurrogates(const QString& text)
{
    if (!hasLoneSurrogate(text))
        return text;
    QString out = text;
    for (qsizetype i = 0; i < out.size(); ++i) {
        if (out.at(i).isHighSurrogate() && i + 1 < out.size() && out.at(i + 1).isLowSurrogate())
            ++i;
        else if (out.at(i).isSurrogate())
            out[i] = QChar::ReplacementCharacter;
    }
    return out;
}

namespace {

std::optional<QByteArray> encodeIn(const QString& text, TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8: return text.toUtf8();
    case TextEncoding::Utf8Bom: return withBom(kUtf8Bom, text.toUtf8());
    case TextEncoding::Utf16LE: return withBom(kUtf16LEBom, encodeWith(QStringConverter::Utf16LE, text));
    case TextEncoding::Utf16BE: return withBom(kUtf16BEBom, encodeWith(QStringConverter::Utf16BE, text));
    case TextEncoding::Cp932: return encodeCp932(text);
    }
    return std::nullopt;
}

// Lines of CP932 bytes: CR and LF bytes are never part of a two-byte character.
QList<QByteArrayView> splitByteLines(QByteArrayView bytes)
{
    QList<QByteArrayView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] != '\r' && bytes[i] != '\n')
            continue;
        lines.append(bytes.sliced(start, i - start));
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < bytes.size())
        lines.append(bytes.sliced(start));
    return lines;
}

// A line of the previous bytes: its bytes and, when they decode, its text.
struct PreviousLine {
    QByteArrayView bytes;
    std::optional<QString> text;
};

// CR and LF are never part of a two-byte character and no other bytes decode
// to them, so a file that decodes whole has the same lines as text and as
// bytes; only a damaged one is decoded line by line.
QList<PreviousLine> cp932PreviousLines(QByteArrayView previous)
{
    QList<PreviousLine> lines;
    const QList<QByteArrayView> byteLines = splitByteLines(previous);
    const codepage::Decoded whole = codepage::decode(previous);
    if (!whole.error) {
        const QList<TextLine> textLines = splitLinesKeepingEnds(whole.text);
        if (textLines.size() == byteLines.size()) {
            for (qsizetype i = 0; i < byteLines.size(); ++i)
                lines.append({byteLines[i], textLines[i].content});
            return lines;
        }
    }
    for (QByteArrayView line : byteLines) {
        const codepage::Decoded decoded = codepage::decode(line);
        lines.append({line, decoded.error ? std::nullopt : std::optional(decoded.text)});
    }
    return lines;
}

// Past this many cells the middle of the two texts is matched line against
// line at the same place instead of by a longest common subsequence; no
// settings or definition file comes near it.
constexpr qsizetype kMaxDiffCells = 4'000'000;

// The longest common subsequence of before[head, head + n) and
// after[head, head + m), into match.
template<typename Same>
void matchMiddle(const Same& same, qsizetype head, qsizetype n, qsizetype m, QList<qsizetype>& match)
{
    // lcs[i][j]: the longest common subsequence of the middles from i and j on.
    QList<quint32> lcs((n + 1) * (m + 1), 0);
    const auto at = [&](qsizetype i, qsizetype j) -> quint32& { return lcs[i * (m + 1) + j]; };
    for (qsizetype i = n - 1; i >= 0; --i)
        for (qsizetype j = m - 1; j >= 0; --j)
            at(i, j) = same(head + i, head + j) ? at(i + 1, j + 1) + 1 : qMax(at(i + 1, j), at(i, j + 1));
    for (qsizetype i = 0, j = 0; i < n && j < m;) {
        if (same(head + i, head + j)) {
            match[head + j] = head + i;
            ++i;
            ++j;
        } else if (at(i + 1, j) >= at(i, j + 1)) {
            ++i;
        } else {
            ++j;
        }
    }
}

// For each new line, the previous line it is (its index), or -1 for a line
// written afresh. Lines pair up as a diff pairs them: a common start and
// end, then a longest common subsequence, so an untouched line keeps its
// own bytes even where another line has the same text in another byte form.
QList<qsizetype> matchPreviousLines(const QList<PreviousLine>& before, const QList<TextLine>& after)
{
    QList<qsizetype> match(after.size(), -1);
    // Each distinct text as a number, so that the table compares numbers.
    QHash<QString, int> ids;
    QList<int> beforeIds, afterIds;
    for (const TextLine& line : after) {
        auto id = ids.constFind(line.content);
        if (id == ids.constEnd())
            id = ids.insert(line.content, int(ids.size()));
        afterIds.append(*id);
    }
    for (const PreviousLine& line : before)
        beforeIds.append(line.text ? ids.value(*line.text, -1) : -1);
    const auto same = [&](qsizetype i, qsizetype j) { return beforeIds[i] >= 0 && beforeIds[i] == afterIds[j]; };
    qsizetype head = 0;
    while (head < before.size() && head < after.size() && same(head, head)) {
        match[head] = head;
        ++head;
    }
    qsizetype tail = 0;
    while (tail < before.size() - head && tail < after.size() - head
           && same(before.size() - 1 - tail, after.size() - 1 - tail)) {
        match[after.size() - 1 - tail] = before.size() - 1 - tail;
        ++tail;
    }
    const qsizetype n = before.size() - head - tail;
    const qsizetype m = after.size() - head - tail;
    if (n == 0 || m == 0)
        return match;
    if (n * m > kMaxDiffCells) {
        for (qsizetype k = 0; k < qMin(n, m); ++k)
            if (same(head + k, head + k))
                match[head + k] = head + k;
    } else {
        matchMiddle(same, head, n, m, match);
    }
    // A line the diff left over whose text a left-over previous line has was
    // moved: it keeps those bytes. Lines the diff paired are not touched.
    QList<bool> used(before.size(), false);
    for (qsizetype j = 0; j < after.size(); ++j)
        if (match[j] >= 0)
            used[match[j]] = true;
    QHash<int, QList<qsizetype>> unusedById;
    for (qsizetype i = before.size() - 1; i >= 0; --i)
        if (!used[i] && beforeIds[i] >= 0)
            unusedById[beforeIds[i]].append(i);
    for (qsizetype j = 0; j < after.size(); ++j) {
        if (match[j] >= 0)
            continue;
        const auto left = unusedById.find(afterIds[j]);
        if (left != unusedById.end() && !left->isEmpty())
            match[j] = left->takeLast();
    }
    return match;
}

// CP932 in which a line the diff pairs with a previous line keeps that
// line's bytes; new and changed lines are encoded afresh, all in one go (LF
// apart: no CP932 character holds that byte).
std::optional<QByteArray> encodeCp932KeepingLines(const QString& text, QByteArrayView previous)
{
    const QList<PreviousLine> before = cp932PreviousLines(previous);
    const QList<TextLine> lines = splitLinesKeepingEnds(text);
    const QList<qsizetype> match = matchPreviousLines(before, lines);
    QStringList fresh;
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (match[i] < 0)
            fresh.append(lines[i].content);
    const std::optional<QByteArray> freshBytes = encodeCp932(fresh.join(u'\n'));
    if (!freshBytes)
        return std::nullopt;
    const QList<QByteArray> freshLines = freshBytes->split('\n');
    QByteArray out;
    qsizetype next = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        out += match[i] >= 0 ? before[match[i]].bytes : QByteArrayView(freshLines.at(next++));
        out += lines[i].ending.toLatin1();
    }
    return out;
}

bool readsBackAs(const QByteArray& bytes, const QString& text)
{
    const TextFile decoded = decodeText(bytes);
    return !decoded.undecodable && decoded.text == text;
}

} // namespace

EncodedText encodeText(const QString& text, TextEncoding encoding, QByteArrayView previous)
{
    std::optional<QByteArray> bytes = encoding == TextEncoding::Cp932 && !previous.isEmpty()
        ? encodeCp932KeepingLines(text, previous)
        : encodeIn(text, encoding);
    if (bytes && readsBackAs(*bytes, text))
        return {*bytes, encoding};
    // Every text without unpaired surrogates reads back from UTF-8 with a BOM.
    bytes = encodeIn(text, TextEncoding::Utf8Bom);
    if (!readsBackAs(*bytes, text))
        throw std::invalid_argument("text with an unpaired surrogate cannot be stored");
    return {*bytes, TextEncoding::Utf8Bom};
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
        throw ConfigFileError::cannotRead(path, QStringLiteral("UTF-8 でも %1 でもない文字があります").arg(codepage::name()));
    return decoded;
}

std::optional<TextFile> readTextFileIfExists(const QString& path)
{
    if (!QFileInfo::exists(path))
        return std::nullopt;
    return readTextFile(path);
}

namespace {

TextEncoding writeEncoded(const QString& path, const QString& text, TextEncoding encoding, QByteArrayView previous)
{
    EncodedText encoded;
    try {
        encoded = encodeText(text, encoding, previous);
    } catch (const std::invalid_argument&) {
        throw ConfigFileError::cannotWrite(path, QStringLiteral("保存できない文字があります"));
    }
    // A writable file in a folder that takes no new files (a shared or
    // locked-down program folder) is written in place: not atomic there, but
    // the only way to save it at all; room is reserved first, so a full disk
    // still leaves the old file whole.
    safefile::WriteOptions options;
    options.inPlaceFallback = true;
    try {
        safefile::writeFile(writeguard::require(path), encoded.bytes, options);
    } catch (const safefile::WriteError& e) {
        throw ConfigFileError::cannotWrite(path, e.japaneseReason());
    }
    return encoded.encoding;
}

} // namespace

TextEncoding writeTextFile(const QString& path, const QString& text, TextEncoding encoding)
{
    return writeEncoded(path, text, encoding, {});
}

TextEncoding writeTextFile(const QString& path, const QString& text, const TextFile& previous)
{
    return writeEncoded(path, text, previous.encoding, previous.bytes);
}

} // namespace tarnwick
