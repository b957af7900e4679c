#include "codepage.h"

#include <windows.h>

namespace tarnwick::codepage {

QString name()
{
    return QStringLiteral("CP%1").arg(::GetACP());
}

Decoded decode(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return {};
    const UINT cp = ::GetACP();
    const int size = int(bytes.size());
    // MB_ERR_INVALID_CHARS: a byte that is no character fails the whole call.
    int n = ::MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    const bool error = n == 0;
    const DWORD flags = error ? 0 : MB_ERR_INVALID_CHARS;
    if (error)
        n = ::MultiByteToWideChar(cp, 0, bytes.data(), size, nullptr, 0);
    QString text(n, Qt::Uninitialized);
    if (n > 0)
        n = ::MultiByteToWideChar(cp, flags, bytes.data(), size, reinterpret_cast<wchar_t*>(text.data()), n);
    text.resize(n);
    return {text, error || n == 0};
}

std::optional<QByteArray> encode(const QString& text)
{
    if (text.isEmpty())
        return QByteArray();
    const UINT cp = ::GetACP();
    const auto* wide = reinterpret_cast<const wchar_t*>(text.utf16());
    const int size = int(text.size());
    // UTF-8 as the ANSI code page takes neither the best-fit flag nor the
    // default-character question; it fails on an unpaired surrogate instead.
    const bool utf8 = cp == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* askDefault = utf8 ? nullptr : &usedDefault;
    int n = ::WideCharToMultiByte(cp, flags, wide, size, nullptr, 0, nullptr, askDefault);
    if (n == 0 || usedDefault)
        return std::nullopt;
    QByteArray bytes(n, Qt::Uninitialized);
    n = ::WideCharToMultiByte(cp, flags, wide, size, bytes.data(), n, nullptr, askDefault);
    if (n == 0 || usedDefault)
        return std::nullopt;
    bytes.resize(n);
    return bytes;
}

} // namespace tarnwick::codepage
