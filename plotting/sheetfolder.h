#pragma once

// The temporary folder a set PDF's sheets are plotted into, named
// "tarnwick-set-<pid>-XXXXXX" in the system's temporary folder. It goes away
// with the run: at the end, and when the run is stopped by SIGTERM, SIGINT
// or SIGHUP (the handler empties and removes it, then the signal ends the
// program as it would have); on Windows by Ctrl+C, Ctrl+Break or the
// console closing, logging off or shutting down (a console control handler,
// after which the program ends as it would have). Folders that runs left
// behind when they were killed outright (their process is gone) are removed
// when the next one is made. One POSIX and one Windows twin.

#include <QString>

class SheetFolder
{
public:
    // Check valid(): the folder may not be made (a full or read-only /tmp).
    SheetFolder();
    ~SheetFolder();
    SheetFolder(const SheetFolder&) = delete;
    SheetFolder& operator=(const SheetFolder&) = delete;

    bool valid() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    QString errorString() const { return m_error; }

    // Removes the folders of runs whose process is no longer alive from
    // folder (the temporary one by default); returns how many.
    static int removeStale(const QString& folder = QString());

private:
    QString m_path;
    QString m_error;
};
