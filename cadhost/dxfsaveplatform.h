#pragma once

// What a save asks of the system, one twin per edition (dxfsave_posix.cpp,
// dxfsave_windows.cpp); the save itself (dxfsave.cpp) is the same on both.

#include <QString>

namespace cad {

// Raises the save's HostError: "PATH に保存できません: REASON".
[[noreturn]] void refuseSave(const QString& path, const QString& reason);

// Refuses the save (refuseSave) when its writes would surely fail: a
// folder that takes no new file, a file or .bak that cannot be replaced,
// less room than bytes.
void checkWritable(const QString& path, const QString& target, const QString& backup, qint64 bytes);

// File steps the .bak keeping below takes, as each system has them.
enum class LinkResult { Made, NameTaken, Impossible };
// A second name for a file (a hard link).
LinkResult linkFile(const QString& existing, const QString& newName);
// Moves a file over another; false when it did not happen.
bool moveOver(const QString& from, const QString& to);
void removeFile(const QString& path);
qint64 processNumber();

// The .bak there was before, under a second name while the save runs: a
// save that fails once the new .bak is written puts the old one back.
class PreviousBackup
{
public:
    explicit PreviousBackup(QString backup);
    ~PreviousBackup();
    PreviousBackup(const PreviousBackup&) = delete;
    PreviousBackup& operator=(const PreviousBackup&) = delete;

    void restore();

private:
    QString m_backup;
    QString m_kept;
    bool m_existed = false;
};

} // namespace cad
