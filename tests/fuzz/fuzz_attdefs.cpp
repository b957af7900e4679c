// The definition file: any bytes load or fail naming the file; a table saved
// as the definition page saves it (cells joined by TABs) loads back equal.

#include "fuzzcheck.h"
#include "fuzzfiles.h"

#include "config/attdefs.h"

#include <cstdint>

using namespace tarnwick;

namespace {

bool sameDefinitions(const QList<TBcadAtt>& a, const QList<TBcadAtt>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (a[i].TxtStr != b[i].TxtStr || a[i].BlkName != b[i].BlkName || a[i].TagName != b[i].TagName
            || a[i].colwidth != b[i].colwidth || a[i].ImeFlag != b[i].ImeFlag)
            return false;
    return true;
}

// A field that a save and load keep: the page's cells hold no TAB or line
// break, and a field that opens with a quote would lose it.
bool keepable(const QString& field)
{
    return !field.contains(u'\t') && !field.contains(u'\r') && !field.contains(u'\n') && !field.startsWith(u'"')
        && !hasLoneSurrogate(field);
}

// Loads, saves the table as the definition page would, loads again.
void check(const QByteArray& bytes)
{
    const QString path = fuzzfiles::scratchFile(QStringLiteral("fuzz.tsv"));
    fuzzfiles::writeBytes(path, bytes);
    try {
        LoadAttDefs(path);
    } catch (const ConfigFileError& e) {
        FUZZ_CHECK(e.message().contains(path));
        FUZZ_CHECK(AttDefs.size() == 2);
        FUZZ_CHECK(fuzzfiles::readBytes(path) == bytes);
        return;
    }
    QStringList lines;
    QList<TBcadAtt> kept = AttDefs.first(2);
    for (qsizetype i = 2; i < AttDefs.size(); ++i) {
        const TBcadAtt& d = AttDefs[i];
        if (!keepable(d.TxtStr) || !keepable(d.BlkName) || !keepable(d.TagName))
            continue;
        const QString ime = d.ImeFlag ? QStringLiteral("ON") : QStringLiteral("OFF");
        lines << QStringList{d.TxtStr, d.BlkName, d.TagName, QString::number(d.colwidth), ime}.join(u'\t');
        kept << d;
    }
    saveDefinitionLines(path, lines);
    LoadAttDefs(path);
    FUZZ_CHECK(sameDefinitions(AttDefs, kept));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    check(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    // The table is program-wide: emptied here, so that each input frees what
    // it made (libFuzzer takes what an input leaves behind for a leak).
    AttDefs = {};
    return 0;
}
