/*
 * Joins the session's two grids into one table of strings, prints tables as TSV or JSON, and
 * splits TSV text back into records. drawingTable copies what the session already holds, so
 * acquisition and any limits check come before it. tsvField quotes the characters that parseTsv
 * would otherwise take as syntax, so a cell written by writeTsv reads back unchanged.
 */
#include "table.h"

#include "config/attdefs.h"
#include "session.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace cli {

Table drawingTable(Session& session)
{
    const GridModel& list = session.drawingList();
    const GridModel& info = session.infoGrid();
    // Definition d is AttDefs[d + 2] and also column d + 2 of the information grid. Converting
    // before subtracting keeps the count signed, so a list shorter than two gives no definition
    // columns.
    const int definitions = int(AttDefs.size()) - 2;
    const int folderCol = info.cols() - 1;

    Table t;
    for (int c = 0; c < 9; ++c)
        if (c != 6) // "FilePath" is always empty
            t.header << list.cell(c, 0);
    for (int d = 0; d < definitions; ++d)
        t.header << AttDefs[d + 2].TxtStr;
    t.header << QStringLiteral("folder");
    const ListedLimits& limits = session.limits();
    const bool checked = !limits.rows.isEmpty();
    if (checked)
        t.header << QStringLiteral("limits") << QStringLiteral("extents");

    // The information grid row of each drawing number, looked up once.
    QHash<QString, int> infoRows;
    for (int r = info.rows() - 1; r >= 1; --r)
        infoRows.insert(info.cell(0, r), r); // the upper row wins, as a search from the top would
    for (int r = 1; r < list.rows(); ++r) {
        QStringList row;
        for (int c = 0; c < 9; ++c)
            if (c != 6)
                row << list.cell(c, r);
        // Data rows start at 1, so -1 marks a drawing with no information row: its definition
        // cells stay empty and its folder comes from the session.
        const int ir = infoRows.value(list.cell(0, r), -1);
        for (int d = 0; d < definitions; ++d)
            row << (ir > 0 ? info.cell(d + 2, ir) : QString());
        row << (ir > 0 ? info.cell(folderCol, ir) : session.folder());
        if (checked) {
            // limits.rows has no header row, so grid row 1 is rows[0]; a row past its end takes a
            // default result, which keeps the column count even.
            const LimitsCheck check = r - 1 < limits.rows.size() ? limits.rows[r - 1] : LimitsCheck();
            row << limitsFitText(check) << extentsText(check);
        }
        t.rows << row;
    }
    return t;
}

QString tsvField(const QString& text)
{
    static const QString special = QStringLiteral("\t\"\r\n");
    bool quote = false;
    for (const QChar ch : text)
        if (special.contains(ch)) {
            quote = true;
            break;
        }
    if (!quote)
        return text;
    QString quoted = text;
    // Doubled before the outer quotes go on, or those would be doubled too: a"b becomes "a""b".
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

void writeTsv(QTextStream& out, const Table& table)
{
    auto line = [&out](const QStringList& cells) {
        for (int i = 0; i < cells.size(); ++i) {
            if (i > 0)
                out << '\t';
            out << tsvField(cells[i]);
        }
        out << '\n';
    };
    line(table.header);
    for (const QStringList& row : table.rows)
        line(row);
    out.flush();
}

QList<QStringList> parseTsv(const QString& text, int* unclosedQuoteLine)
{
    if (unclosedQuoteLine)
        *unclosedQuoteLine = 0;
    int line = 1;          // of the text, counting every line break
    int quoteLine = 0;     // where the open quote is
    QList<QStringList> records;
    QStringList record;
    QString field;
    bool quoted = false;     // inside a quoted field
    // Tells an empty quoted field from no field at all, and keeps a quote after a closed one from
    // opening another.
    bool fieldStarted = false;
    auto endField = [&] {
        record << field;
        field.clear();
        fieldStarted = false;
    };
    auto endRecord = [&] {
        endField();
        records << record;
        record.clear();
    };
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = text[i];
        // The CR of a CR LF is not counted here: inside quotes its LF counts on the next turn,
        // outside them the branch below skips the LF and counts it.
        if (ch == QLatin1Char('\n') || (ch == QLatin1Char('\r') && !(i + 1 < n && text[i + 1] == QLatin1Char('\n'))))
            ++line;
        if (quoted) {
            if (ch == QLatin1Char('"')) {
                if (i + 1 < n && text[i + 1] == QLatin1Char('"')) {
                    field += ch;
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += ch;
            }
        } else if (ch == QLatin1Char('"') && !fieldStarted && field.isEmpty()) {
            // Only a field's first character can open quoting, so the quote in 5" stays text.
            quoted = true;
            quoteLine = line;
            fieldStarted = true;
        } else if (ch == QLatin1Char('\t')) {
            endField();
        } else if (ch == QLatin1Char('\r') || ch == QLatin1Char('\n')) {
            if (ch == QLatin1Char('\r') && i + 1 < n && text[i + 1] == QLatin1Char('\n')) {
                ++i;
                ++line;
            }
            endRecord();
        } else {
            field += ch;
            fieldStarted = true;
        }
    }
    if (quoted && unclosedQuoteLine)
        *unclosedQuoteLine = quoteLine;
    // Ends a last record that has no line break: "a" and a TAB give two fields, while text ending
    // in a line break adds nothing.
    if (fieldStarted || !field.isEmpty() || !record.isEmpty())
        endRecord();
    return records;
}

void writeJson(QTextStream& out, const Table& table)
{
    QJsonArray rows;
    for (const QStringList& row : table.rows)
        rows.append(QJsonArray::fromStringList(row));
    QJsonObject doc;
    doc.insert(QStringLiteral("columns"), QJsonArray::fromStringList(table.header));
    doc.insert(QStringLiteral("rows"), rows);
    // toJson returns UTF-8 bytes, decoded here because the stream does its own encoding.
    out << QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Indented));
    out.flush();
}

} // namespace cli
