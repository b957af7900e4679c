/*
 * Asks the Windows spooler for printer names, the default printer and a driver's paper names, and
 * returns them as Qt strings. Buffers are sized by a first call and filled by a second. Paper
 * names also need the printer's port, which is looked up first. A failed listing gives an empty
 * answer, while a failed paper query throws PaperQueryError.
 */
#include "winprinters.h"

#include <windows.h>
#include <winspool.h>

#include <memory>
#include <vector>

namespace {

constexpr int kPaperNameLength = 64;

const wchar_t* wide(const QString& s)
{
    return reinterpret_cast<const wchar_t*>(s.utf16());
}

QString fromWide(const wchar_t* s)
{
    return s ? QString::fromWCharArray(s) : QString();
}

[[noreturn]] void cannotAsk(const QString& printer)
{
    throw PaperQueryError(QStringLiteral("プリンター %1 に問い合わせできません").arg(printer));
}

// The printer's port, as DeviceCapabilitiesW wants it beside the name.
QString portOf(const QString& printer)
{
    HANDLE handle = nullptr;
    if (!OpenPrinterW(const_cast<wchar_t*>(wide(printer)), &handle, nullptr))
        cannotAsk(printer);
    // Closes the handle on each way out, the throws of cannotAsk included.
    const std::unique_ptr<void, decltype(&ClosePrinter)> closer(handle, &ClosePrinter);
    DWORD needed = 0;
    // Without a buffer the call can only report the size; needed staying 0 means there is no
    // answer to fetch.
    GetPrinterW(handle, 5, nullptr, 0, &needed);
    if (needed == 0)
        cannotAsk(printer);
    std::vector<BYTE> info(needed);
    if (!GetPrinterW(handle, 5, info.data(), needed, &needed))
        cannotAsk(printer);
    // pPortName points into info, so its text is copied into the QString before the buffer goes.
    return fromWide(reinterpret_cast<const PRINTER_INFO_5W*>(info.data())->pPortName);
}

} // namespace

QStringList paperNamesFromBuffer(const char16_t* entries, int count)
{
    QStringList names;
    // Entry 2 starts at unit 128. A name may fill its entry without a NUL, so the whole width is
    // passed on.
    for (int i = 0; i < count; ++i)
        names << driverPaperName(QString(reinterpret_cast<const QChar*>(entries + qsizetype(i) * kPaperNameLength),
                                         kPaperNameLength));
    return names;
}

QStringList WinPrinters::printerNames()
{
    const DWORD flags = PRINTER_ENUM_LOCAL | PRINTER_ENUM_CONNECTIONS;
    std::vector<BYTE> buffer;
    DWORD needed = 0;
    DWORD returned = 0;
    // The list may grow between the two calls: ask until it fits.
    while (!EnumPrintersW(flags, nullptr, 4, buffer.data(), DWORD(buffer.size()), &needed, &returned)) {
        // A retry needs a size larger than the buffer, so the loop cannot spin without growing it.
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= buffer.size())
            return {}; // no spooler: a system without printers
        buffer.resize(needed);
    }
    QStringList names;
    const auto* info = reinterpret_cast<const PRINTER_INFO_4W*>(buffer.data());
    for (DWORD i = 0; i < returned; ++i)
        names << fromWide(info[i].pPrinterName);
    return names;
}

std::optional<QString> WinPrinters::defaultPrinter()
{
    DWORD size = 0;
    GetDefaultPrinterW(nullptr, &size);
    if (size == 0)
        return std::nullopt; // ERROR_FILE_NOT_FOUND: no default printer
    std::vector<wchar_t> name(size);
    if (!GetDefaultPrinterW(name.data(), &size))
        return std::nullopt;
    const QString text = fromWide(name.data());
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QStringList WinPrinters::paperNames(const QString& printer)
{
    const QString port = portOf(printer);
    const int count = DeviceCapabilitiesW(wide(printer), wide(port), DC_PAPERNAMES, nullptr, nullptr);
    if (count < 0)
        cannotAsk(printer);
    if (count == 0)
        return {};
    std::vector<wchar_t> entries(size_t(count) * kPaperNameLength, L'\0');
    const int written = DeviceCapabilitiesW(wide(printer), wide(port), DC_PAPERNAMES, entries.data(), nullptr);
    if (written < 0)
        cannotAsk(printer);
    // The cast below is valid only where wchar_t is as wide as a UTF-16 unit.
    static_assert(sizeof(wchar_t) == sizeof(char16_t));
    // The two counts may differ; the smaller one is read.
    return paperNamesFromBuffer(reinterpret_cast<const char16_t*>(entries.data()), qMin(count, written));
}
