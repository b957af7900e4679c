/*
 * Carries the settings between the struct and an INI profile. One table drives both directions for
 * the text values, so a row added there is both read and written; the two Form values need
 * conversion and are handled separately after it.
 */
#include "config/settings.h"

#include "config/profile.h"

#include <limits>
#include <optional>

#include "config/numbers.h"

namespace tarnwick {

namespace {

// The views own no text: whatever they point at must outlive the table, as the literals do.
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

// An absent key and unparsable text both give nullopt, so the caller's default survives either.
std::optional<qint32> readInt(const IniProfile& ini, QStringView section, QStringView key)
{
    QString value;
    if (!ini.read(section.toString(), key.toString(), &value))
        return std::nullopt;
    return parseDecimalInt(value);
}

} // namespace

void readSettings(const QString& iniPath, TarnwickSettings& s)
{
    const IniProfile ini(iniPath);
    // The member's current value is passed as the fallback, so an absent key assigns it back
    // unchanged.
    for (const TextKey& k : kTextKeys)
        s.*k.field = ini.readString(k.section.toString(), k.key.toString(), s.*k.field);
    if (const std::optional<qint32> width = readInt(ini, kForm, kFNameWidth))
        s.FNameWidth = *width;
    // A stored 2 reads as true and is written back as 1.
    if (const std::optional<qint32> useVba = readInt(ini, kForm, kUseVBA))
        s.UseVBA = *useVba != 0;
}

void writeSettings(const QString& iniPath, const TarnwickSettings& s)
{
    IniProfile ini(iniPath);
    // Table order sets the section order of a new file, so Form must follow this loop.
    for (const TextKey& k : kTextKeys)
        ini.writeString(k.section.toString(), k.key.toString(), s.*k.field);
    ini.writeString(kForm.toString(), kFNameWidth.toString(), QString::number(s.FNameWidth));
    ini.writeString(kForm.toString(), kUseVBA.toString(), s.UseVBA ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace tarnwick
