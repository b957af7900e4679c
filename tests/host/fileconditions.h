#pragma once

// Conditions a host meets on disk when it saves, made for one test and
// undone at its end.

#include <QString>

// A file or folder that refuses writes to this process: its write bits
// cleared for an ordinary user; for root, whom permission bits do not stop,
// the immutable attribute. ok() is false when neither can be had here.
class ReadOnlyPath
{
public:
    explicit ReadOnlyPath(QString path);
    ~ReadOnlyPath();
    ReadOnlyPath(const ReadOnlyPath&) = delete;
    ReadOnlyPath& operator=(const ReadOnlyPath&) = delete;
    bool ok() const { return m_ok; }

private:
    QString m_path;
    bool m_ok = false;
    bool m_immutable = false;
    unsigned m_mode = 0;
};

// A small tmpfs mounted on an empty folder (root only), unmounted at the end.
class SmallDisk
{
public:
    SmallDisk(QString folder, qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool ok() const { return m_ok; }

private:
    QString m_folder;
    bool m_ok = false;
};
