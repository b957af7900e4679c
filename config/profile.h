#pragma once

#include <QString>

namespace tarnwick {

// An INI file read and written with the meaning of the Windows profile
// functions (GetPrivateProfileStringW / WritePrivateProfileStringW):
// - section and key names match without regard to letter case; blanks (space,
//   TAB, VT, FF) around section names, keys and values are trimmed;
// - a present key with an empty value reads as empty; only an absent key,
//   section or file gives the default;
// - a value enclosed in one pair of matching quotes (" or ') loses them;
// - values are read up to MaxValueLength characters;
// - lines starting with ';' are comments; the first section of a name and the
//   first key of a name in it count, as on Windows.
// Every call goes to the file: nothing is cached, nothing waits for a flush.
// Encoding through textfile.h: a file keeps its own; a new file is UTF-8
// without BOM; a value the file's encoding cannot carry turns the whole file
// into UTF-8 with BOM. Line ends: a file keeps its own (the first one found);
// a new file gets CR LF.
class IniProfile {
public:
    static constexpr qsizetype MaxValueLength = 2047;

    explicit IniProfile(QString path);

    const QString& path() const { return m_path; }

    // True with *value set when the key is present. Throws ConfigFileError
    // when the file exists but cannot be read.
    bool read(const QString& section, const QString& key, QString* value) const;

    QString readString(const QString& section, const QString& key, const QString& defaultValue) const;

    // Replaces the value on the key's own line; a new key goes after the last
    // line of its section, a new section to the end of the file. Every other
    // line stays as it was, byte for byte. A value that would change on
    // reading (blank or quote at either end) is written in double quotes, so
    // any single-line value reads back as written; CR and LF in a value are
    // written as blanks, unpaired surrogates as U+FFFD. Names must be plain:
    // a key without '=', a section without ']', neither empty, with blanks at
    // an end, line breaks or unpaired surrogates (std::invalid_argument
    // otherwise). Throws ConfigFileError when the file
    // exists but cannot be read, or cannot be written; the file then keeps
    // its previous content.
    void writeString(const QString& section, const QString& key, const QString& value);

private:
    QString m_path;
};

} // namespace tarnwick
