#pragma once

// Every file the programs write goes through here. A write either replaces
// the file whole or leaves it as it was and raises: the new bytes go to a
// temporary file beside the target, every write is checked, the data is
// synced to the disk, and only then does a rename put it in place. A short
// write, a failed flush or a full disk is reported, never committed.
//
// QSaveFile is not enough on its own: with Qt 6.4 its commit() misses a
// buffered write (under 16 KiB) that failed to reach a full disk and puts an
// empty file in place of the old one.

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>
#include <sys/types.h>

namespace safefile {

// The error of a write that is not a regular file (a pipe put in its place).
constexpr int kNotRegularFile = -1;

class WriteError : public std::runtime_error
{
public:
    // error: the system's errno, kNotRegularFile, or 0 when reason says it all.
    WriteError(QString path, QString reason, int error = 0);
    const QString& path() const { return m_path; }
    // The system's reason ("No space left on device", ...).
    const QString& reason() const { return m_reason; }
    // "PATH: REASON", for messages that name the file themselves.
    QString message() const { return m_path + QStringLiteral(": ") + m_reason; }
    int error() const { return m_error; }
    // The reason for tarnwick's Japanese messages: the common system errors
    // in Japanese, any other as the system words it.
    QString japaneseReason() const;
    QString japaneseMessage() const { return m_path + QStringLiteral(": ") + japaneseReason(); }

private:
    QString m_path;
    QString m_reason;
    int m_error = 0;
};

// A system error (errno) in Japanese, or an empty text for an uncommon one.
QString japaneseSystemReason(int error);

struct WriteOptions
{
    // Permission bits of the new file; default: those of the file it
    // replaces, else 0666 less the umask.
    std::optional<mode_t> mode;
    // When the folder takes no new file but the file itself is writable,
    // rewrite the file in place: room for the new bytes is reserved first,
    // so a full disk still leaves the old contents whole.
    bool inPlaceFallback = false;
    // Runs once the new bytes are written and synced, just before they
    // replace the file: the last moment a caller can still abandon the
    // write (by throwing, which leaves the old file and no temporary one).
    std::function<void()> beforeReplace;
};

// Replaces path with bytes. Throws WriteError.
void writeFile(const QString& path, const QByteArray& bytes, const WriteOptions& options = {});

// Appends bytes to path (created when missing). A failed append cuts the
// file back to its old length and throws WriteError.
void appendToFile(const QString& path, const QByteArray& bytes);

// The permission bits of an existing file, nullopt when there is none.
std::optional<mode_t> permissionsOf(const QString& path);

// For tests: where a write can be made to fail.
enum class Stage { Open, Write, Sync, Rename };
// fault(stage, path) returns an errno value to fail that step with, or 0 to
// let it run. Pass nullptr to remove. Not thread-safe: set it before the
// writes start.
void setFaultForTests(std::function<int(Stage stage, const QString& path)> fault);

} // namespace safefile
