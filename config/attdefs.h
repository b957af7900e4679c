#pragma once

#include "config/textfile.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tarnwick {

// One attribute definition: which block attribute fills an information grid column.
struct TBcadAtt {
    QString BlkName;   // block name
    QString TagName;   // attribute tag
    QString TxtStr;    // column caption
    qint32 colwidth = 0; // column width in pixels, 0 hides the column
    bool ImeFlag = false; // input method on while a cell of the column is current
    bool chkFlag = false; // scratch mark of acquisition and write-back
};

// The program-wide definition table: entry 0 the sheet number, entry 1 the
// page number (filled from the settings page), then one entry per accepted
// line of the definition file.
extern QList<TBcadAtt> AttDefs;

// A line ends at CR LF, LF or CR; a final line end gives no extra empty line.
QStringList splitTextLines(const QString& text);

// Fields of one definition line: separated by single TABs, never trimmed; an
// empty line has no fields, a TAB at the end gives a last empty field. A field
// opening with '"' runs to the next '"' that is not doubled (TABs included,
// "" standing for one quote) and loses its quotes; what follows the closing
// quote up to the next TAB is one further field. An unclosed quote takes the
// rest of the line.
QStringList splitTsvFields(const QString& line);

// Column width as the definition file has it: blanks (spaces and control
// characters) before it skipped, an optional sign, then decimal digits or
// hexadecimal digits after "$", "0x" or "0X" (up to $FFFFFFFF, taken as the
// 32-bit pattern). Anything else (empty, a blank after, a decimal point, a
// decimal value beyond 32 bits) gives 0.
qint32 readWidth(const QString& field);

// True when the field with a-z turned to capitals equals "ON".
bool readImeFlag(const QString& field);

// Loads the definition file into AttDefs and returns the number of
// definitions n (AttDefs then has n + 2 entries, the first two empty). No
// file: the two empty entries only, 0. Lines of fewer than four fields are
// skipped. A file that exists but cannot be read throws ConfigFileError
// naming it, with AttDefs holding just the two empty entries.
int LoadAttDefs(const QString& tsvPath);

// Replaces the definition file with the lines, each ended by CR LF (no lines:
// an empty file). The file keeps the encoding it has on disk, which is the one
// it was loaded in: nothing needs to be remembered between load and save. A
// new file is UTF-8 without BOM; lines its encoding cannot carry make it UTF-8
// with BOM. Unchanged lines keep their bytes; unpaired surrogates are written
// as U+FFFD. Written through writeTextFile, so a failure leaves the previous
// file whole. Throws ConfigFileError naming the file, also when a file exists but
// cannot be read (it is then left alone rather than overwritten unseen).
// Returns the encoding written.
TextEncoding saveDefinitionLines(const QString& tsvPath, const QStringList& lines);

} // namespace tarnwick

using tarnwick::AttDefs;
using tarnwick::LoadAttDefs;
using tarnwick::TBcadAtt;
