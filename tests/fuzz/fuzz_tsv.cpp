// The update command's table reader: any bytes parse without harm; a quote
// that never closes is found and its line named within the text; a table
// that parses whole is written and read back to the same records.

#include "fuzzcheck.h"

#include "cli/table.h"
#include "config/textfile.h"

#include <QTextStream>

#include <cstdint>

namespace {

void check(const QByteArray& bytes)
{
    const tarnwick::TextFile text = tarnwick::decodeText(bytes);
    int unclosed = 0;
    const QList<QStringList> records = cli::parseTsv(text.text, &unclosed);
    if (unclosed > 0) {
        const int lines = int(text.text.count(u'\n') + text.text.count(u'\r')) + 1;
        FUZZ_CHECK(unclosed <= lines);
        return;
    }
    if (records.isEmpty())
        return;
    cli::Table table{records.first(), records.mid(1)};
    QString written;
    QTextStream out(&written);
    cli::writeTsv(out, table);
    out.flush();
    int again = 0;
    const QList<QStringList> reread = cli::parseTsv(written, &again);
    FUZZ_CHECK(again == 0);
    // A record of one empty field is a blank line, which reads back as one too.
    FUZZ_CHECK(reread == records);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    check(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
