#include "plotstyletable.h"

#include <QByteArrayView>
#include <QList>
#include <QtEndian>

#include <charconv>
#include <cmath>
#include <map>
#include <memory>

namespace cadplot {
namespace {

constexpr QByteArrayView kMagic = "PIAFILEVERSION_2.0,CTBVER1,compress\r\npmzlibcodec";
constexpr qsizetype kHeaderSize = 60; // magic (48) and three 32-bit numbers
// A plot style text is some tens of kilobytes: refuse to inflate a body that
// claims much more (a small body can inflate a thousandfold).
constexpr quint32 kMaxText = 1024 * 1024;
// Tables nest two levels (plot_style { 0 { ... } }); deeper blocks are
// skipped, so that neither the tree nor the recursion freeing it can grow
// with the file.
constexpr size_t kMaxDepth = 8;
// Lineweights in mm a custom table may give; anything else leaves the
// object's own.
constexpr double kMaxLineweightMm = 100.0;

quint32 adler32(QByteArrayView data)
{
    quint32 a = 1, b = 0;
    for (const char c : data) {
        a = (a + static_cast<unsigned char>(c)) % 65521;
        b = (b + a) % 65521;
    }
    return (b << 16) | a;
}

// The file's nested "name{ ... }" and "key=value" lines as a tree.
struct Node
{
    std::map<QByteArray, QByteArray> values;
    std::map<QByteArray, std::unique_ptr<Node>> children;
};

std::unique_ptr<Node> parseTree(const QList<QByteArray>& lines)
{
    auto root = std::make_unique<Node>();
    std::vector<Node*> stack{root.get()};
    size_t skipped = 0; // levels of blocks nested too deep, being passed over
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (skipped > 0) {
            if (line.endsWith('{'))
                ++skipped;
            else if (line == "}")
                --skipped;
        } else if (line.endsWith('{') && stack.size() > kMaxDepth) {
            skipped = 1;
        } else if (line.endsWith('{')) {
            auto child = std::make_unique<Node>();
            Node* next = child.get();
            stack.back()->children[line.chopped(1).trimmed()] = std::move(child);
            stack.push_back(next);
        } else if (line == "}") {
            if (stack.size() > 1)
                stack.pop_back();
        } else if (const qsizetype eq = line.indexOf('='); eq > 0) {
            QByteArray value = line.mid(eq + 1);
            if (value.startsWith('"'))
                value.remove(0, 1); // strings open with a quote and never close it
            stack.back()->values[line.left(eq).trimmed()] = value;
        }
    }
    return root;
}

std::optional<qint64> toInt(const QByteArray& text)
{
    qint64 v = 0;
    const auto [p, ec] = std::from_chars(text.constData(), text.constData() + text.size(), v);
    if (ec != std::errc() || p != text.constData() + text.size())
        return std::nullopt;
    return v;
}

// 0 (the object's own) for what is no lineweight: not a number, nan, inf,
// negative or implausibly wide.
double toLineweight(const QByteArray& text)
{
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v) && v >= 0 && v <= kMaxLineweightMm ? v : 0.0;
}

QByteArray value(const Node& node, const char* key)
{
    const auto it = node.values.find(QByteArray(key));
    return it == node.values.end() ? QByteArray() : it->second;
}

PlotStyle styleOf(const Node& node, const std::vector<double>& lineweights)
{
    PlotStyle s;
    const auto color = toInt(value(node, "color"));
    const auto mode = toInt(value(node, "mode_color"));
    // -1 and 0xC3FFFFFF both mean "object colour"; mode_color holds the real one.
    if (color && *color != -1 && *color != -1006632961) {
        const quint32 bits = static_cast<quint32>(mode.value_or(*color));
        s.color = QColor((bits >> 16) & 0xff, (bits >> 8) & 0xff, bits & 0xff);
    }
    if (const auto screen = toInt(value(node, "screen")))
        s.screen = static_cast<int>(std::clamp<qint64>(*screen, 0, 100));
    if (const auto lw = toInt(value(node, "lineweight"))) {
        if (*lw >= 0 && static_cast<size_t>(*lw) < lineweights.size())
            s.lineweightMm = lineweights[static_cast<size_t>(*lw)];
    }
    return s;
}

const std::vector<double>& defaultLineweights()
{
    static const std::vector<double> table = {0.00, 0.05, 0.09, 0.10, 0.13, 0.15, 0.18, 0.20, 0.25,
                                              0.30, 0.35, 0.40, 0.45, 0.50, 0.53, 0.60, 0.65, 0.70,
                                              0.80, 0.90, 1.00, 1.06, 1.20, 1.40, 1.58, 2.00, 2.11};
    return table;
}

} // namespace

PlotStyleTable PlotStyleTable::monochrome()
{
    PlotStyleTable t;
    t.description = QStringLiteral("monochrome");
    for (PlotStyle& s : t.styles)
        s.color = QColor(Qt::black);
    return t;
}

PlotStyleTable PlotStyleTable::asDrawn()
{
    PlotStyleTable t;
    t.description = QStringLiteral("as drawn");
    return t;
}

QColor PlotStyleTable::plotColor(int aci, const QColor& drawn) const
{
    const PlotStyle& s = styles[static_cast<size_t>(aci >= 1 && aci <= 255 ? aci : 7)];
    // True colours have no entry of their own: they follow ACI 7's, so a
    // monochrome table turns them black too.
    QColor c = s.color.value_or(drawn);
    if (s.screen < 100) {
        const auto screened = [&](int v) { return 255 - (255 - v) * s.screen / 100; };
        c = QColor(screened(c.red()), screened(c.green()), screened(c.blue()));
    }
    return c;
}

double PlotStyleTable::lineweightMm(int aci, double own) const
{
    if (aci < 1 || aci > 255)
        return own;
    const double lw = styles[static_cast<size_t>(aci)].lineweightMm;
    return lw > 0 ? lw : own;
}

CtbText unpackCtb(const QByteArray& file)
{
    if (file.size() < kHeaderSize || !file.startsWith(kMagic))
        return {{}, QStringLiteral("not a plot style table (no PIAFILEVERSION_2.0 header)")};
    const auto* numbers = reinterpret_cast<const uchar*>(file.constData() + kMagic.size());
    const quint32 checksum = qFromLittleEndian<quint32>(numbers);
    const quint32 textLength = qFromLittleEndian<quint32>(numbers + 4);
    const quint32 bodyLength = qFromLittleEndian<quint32>(numbers + 8);
    const QByteArrayView body = QByteArrayView(file).sliced(kHeaderSize);
    if (bodyLength != body.size())
        return {{}, QStringLiteral("the body is %1 bytes, the header says %2").arg(body.size()).arg(bodyLength)};
    if (adler32(body) != checksum)
        return {{}, QStringLiteral("checksum mismatch: the file is damaged")};
    if (textLength == 0 || textLength > kMaxText)
        return {{}, QStringLiteral("implausible text length %1").arg(textLength)};
    // qUncompress takes the expected length as a big-endian prefix.
    QByteArray framed(4, Qt::Uninitialized);
    qToBigEndian<quint32>(textLength, framed.data());
    framed.append(body.data(), body.size());
    QByteArray text = qUncompress(framed);
    if (text.size() != qsizetype(textLength))
        return {{}, QStringLiteral("the compressed body does not inflate to %1 bytes").arg(textLength)};
    if (text.endsWith('\0'))
        text.chop(1);
    return {text, {}};
}

PlotStyleTable parseCtbText(const QByteArray& text)
{
    const auto root = parseTree(text.split('\n'));
    PlotStyleTable table;
    table.description = QString::fromUtf8(value(*root, "description"));

    std::vector<double> lineweights = defaultLineweights();
    if (const auto it = root->children.find("custom_lineweight_table"); it != root->children.end()) {
        for (const auto& [key, v] : it->second->values) {
            const auto index = toInt(key);
            if (!index || *index < 0 || *index > 255)
                continue;
            if (static_cast<size_t>(*index) >= lineweights.size())
                lineweights.resize(static_cast<size_t>(*index) + 1, 0.0);
            lineweights[static_cast<size_t>(*index)] = toLineweight(v);
        }
    }
    if (const auto it = root->children.find("plot_style"); it != root->children.end()) {
        for (const auto& [key, node] : it->second->children) {
            const auto index = toInt(key); // entry n is ACI n + 1
            if (index && *index >= 0 && *index < 255)
                table.styles[static_cast<size_t>(*index + 1)] = styleOf(*node, lineweights);
        }
    }
    return table;
}

std::optional<PlotStyleTable> readCtb(const QByteArray& file, QString* error)
{
    const CtbText unpacked = unpackCtb(file);
    if (!unpacked.error.isEmpty()) {
        if (error)
            *error = unpacked.error;
        return std::nullopt;
    }
    return parseCtbText(unpacked.text);
}

} // namespace cadplot
