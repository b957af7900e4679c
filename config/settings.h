#pragma once

#include <QString>

namespace tarnwick {

// The ten values of the main window kept from one run to the next.
struct TarnwickSettings {
    QString LastPrinter;
    QString LastCtbStb;
    QString BlkName1;
    QString AttName1;
    QString BlkName2;
    QString AttName2;
    QString FileName;
    QString Command;
    qint32 FNameWidth = 0;
    bool UseVBA = false;
};

// Reads [Plot] LastPrinter, LastCtbStb; [BlkAtt] BlkName1, AttName1, BlkName2,
// AttName2; [RunLisp] FileName, Command; [Form] FNameWidth, UseVBA, in that
// order. `s` holds the defaults on entry (the controls' current values); a key
// that is absent keeps its default, a text key that is present gives its value
// even when empty. FNameWidth must be a decimal 32-bit integer, UseVBA an
// integer (0 false, any other true); any other text keeps the default.
// A missing file leaves every default, without error. Throws ConfigFileError
// when the file exists but cannot be read (before anything is changed).
void readSettings(const QString& iniPath, TarnwickSettings& s);

// Writes the ten keys in the same order, each reaching the file at once;
// booleans as "1"/"0", the integer in decimal. A missing file is created with
// the sections Plot, BlkAtt, RunLisp, Form in that order; other sections and
// keys stay as they are. The first key that fails throws ConfigFileError
// naming the file, and no further key is written.
void writeSettings(const QString& iniPath, const TarnwickSettings& s);

} // namespace tarnwick
