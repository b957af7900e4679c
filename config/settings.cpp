#include "config/settings.h"

#include "config/profile.h"

#include <limits>
#include <optional>

namespace tarnwick {

namespace {

struct TextKey {
    QStringView section;
    QStringView key;
    QString TarnwickSettings::*field;
};

// In the order the keys are read and written; the Form keys follow.
constexpr TextKey kTextKeys[] = {
    {u"Plot", u"LastPrinter", &TarnwickSettings::LastPrinter},
    {u"Plot", u"LastCtbStb", &TarnwickSettings::LastCtbStb},
    {u"BlkAtt", u"BlkName1", &TarnwickSettings::BlkName1},
    {u"BlkAtt", u"AttName1", &TarnwickSettings::AttName1},
    {u"BlkAtt", u"BlkName2", &TarnwickSettings::BlkName2},
    {u"BlkAtt", u"AttName2", &TarnwickSettings::AttName2},
    {u"RunLisp", u"FileName", &TarnwickSettings::FileName},
    {u"RunLisp", u"Command", &TarnwickSettings::Command},
};

constexpr QStringView kForm = u"Form";
constexpr QStringView kFNameWidth = u"FNameWidth";
constexpr QStringView kUseVBA = u"UseVBA";

// A decimal 32-bit integer with an optional sign and nothing else.
std::optional<qint32> parseDecimal(QStringView text)
{
    bool negative = false;
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+')) {
        negative = text.front() == u'-';
        text = text.sliced(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    // Magnitude in 64 bits; -2147483648 is the one value whose magnitude exceeds the maximum.
    const qint64 limit = qint64(std::numeric_limits<qint32>::max()) + (negative ? 1 : 0);
    qint64 magnitude = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        magnitude = magnitude * 10 + (c.unicode() - u'0');
        if (magnitude > limit)
            return std::nullopt;
    }
    return qint32(negative ? -magnitude : magnitude);
}

std::optional<qint32> readInt(const IniProfile& ini, QStringView section, QStringView key)
{
    QString value;
    if (!ini.read(section.toString(), key.toString(), &value))
        return std::nullopt;
    return parseDecimal(value);
}

} // namespace

void readSettings(const QString& iniPath, TarnwickSettings& s)
{
    const IniProfile ini(iniPath);
    for (const TextKey& k : kTextKeys)
        s.*k.field = ini.readString(k.section.toString(), k.key.toString(), s.*k.field);
    if (const std::optional<qint32> width = readInt(ini, kForm, kFNameWidth))
        s.FNameWidth = *width;
    if (const std::optional<qint32> useVba = readInt(ini, kForm, kUseVBA))
        s.UseVBA = *useVba != 0;
}

void writeSettings(const QString& iniPath, const TarnwickSettings& s)
{
    IniProfile ini(iniPath);
    for (const TextKey& k : kTextKeys)
        ini.writeString(k.section.toString(), k.key.toString(), s.*k.field);
    ini.writeString(kForm.toString(), kFNameWidth.toString(), QString::number(s.FNameWidth));
    ini.writeString(kForm.toString(), kUseVBA.toString(), s.UseVBA ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace tarnwick
