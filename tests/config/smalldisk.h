#pragma once

// A small disk for full-disk tests: a 64 KiB tmpfs. On Linux it is mounted
// on the folder given (root only) and unmounted when it goes. A Windows
// program cannot mount one: there the disk is the folder TARNWICK_SMALL_DISK
// names, a tmpfs that tests/config/small-disk-run mounted before it started
// the program under Wine. path() is where the disk is; mounted() is false,
// and why() says why, when there is none.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#ifndef _WIN32
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#endif

class SmallDisk
{
public:
    explicit SmallDisk(const QString& folder)
    {
#ifdef _WIN32
        Q_UNUSED(folder);
        m_path = QDir::fromNativeSeparators(qEnvironmentVariable("TARNWICK_SMALL_DISK"));
        m_mounted = !m_path.isEmpty() && QDir(m_path).exists();
        if (!m_mounted)
            m_why = "no small disk given (TARNWICK_SMALL_DISK: tests/config/small-disk-run gives one)";
#else
        m_path = folder;
        m_mounted = QDir().mkpath(folder)
            && ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=64k") == 0;
        if (!m_mounted)
            m_why = "cannot mount a tmpfs here: " + QByteArray(std::strerror(errno));
#endif
    }
    ~SmallDisk()
    {
#ifndef _WIN32
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
#endif
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    const QString& path() const { return m_path; }
    const char* why() const { return m_why.constData(); }

private:
    QString m_path;
    QByteArray m_why;
    bool m_mounted = false;
};
