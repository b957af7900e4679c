#pragma once

// A small disk for full-disk tests: a 64 KiB tmpfs mounted on a folder
// (root on Linux only), unmounted when it goes. Windows programs cannot
// mount one; there mounted() stays false and why() says so.

#include <QByteArray>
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
    explicit SmallDisk(const QString& folder) : m_at(QFile::encodeName(folder))
    {
#ifdef _WIN32
        m_why = "a Windows program cannot mount a small disk";
#else
        m_mounted = ::mount("tmpfs", m_at.constData(), "tmpfs", 0, "size=64k") == 0;
        if (!m_mounted)
            m_why = "cannot mount a tmpfs here: " + QByteArray(std::strerror(errno));
#endif
    }
    ~SmallDisk()
    {
#ifndef _WIN32
        if (m_mounted)
            ::umount2(m_at.constData(), MNT_DETACH);
#endif
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return m_mounted; }
    const char* why() const { return m_why.constData(); }

private:
    QByteArray m_at;
    QByteArray m_why;
    bool m_mounted = false;
};
