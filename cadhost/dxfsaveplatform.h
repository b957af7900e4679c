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
