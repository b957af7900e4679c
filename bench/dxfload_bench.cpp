// Memory and time of opening a drawing in cadhost: the file's size, the peak
// while it is read, and what stays once it is open.
//   tarnwick_bench_dxfload [ENTITIES] [FILE]
// Writes a made-up drawing of ENTITIES entities (default 400000) to FILE (a
// temporary file when not given) and opens it once.

#include "benchdrawing.h"
#include "dxfload.h"
#include "dxfreader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>
#include <malloc.h>
#include <fstream>
#include <string>

namespace {

// VmRSS or VmHWM of this process, in kB.
long statusKb(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(key.size()));
    return -1;
}

// Bytes allocated and not freed, large blocks (mapped on their own) included.
size_t heapBytes()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// Starts a new peak at the present size.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

} // namespace

int main(int argc, char** argv)
{
    const int entities = argc > 1 ? std::atoi(argv[1]) : 400000;
    QTemporaryDir dir;
    const QString path = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("bench.dxf"));
    if (!QFileInfo::exists(path) && !writeBenchDrawing(path, entities)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    const double fileMb = double(QFileInfo(path).size()) / 1048576.0;

    resetPeak();
    const long before = statusKb("VmRSS");
    const size_t heapBefore = heapBytes();
    QElapsedTimer timer;
    timer.start();
    try {
        const cad::LoadedDrawing loaded = cad::loadDxfDrawing(path, qint64(4) << 30);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const double peakMb = double(statusKb("VmHWM") - before) / 1024.0;
        // What the open drawing holds on the heap (resident size also counts
        // memory freed during the read that the allocator has not given back).
        const double keptMb = double(heapBytes() - heapBefore) / 1048576.0;
        const double residentMb = double(statusKb("VmRSS") - before) / 1024.0;
        std::printf("file: %.1f MB\n", fileMb);
        std::printf("entities: %lld\n", static_cast<long long>(loaded.modelSpace.size()));
        std::printf("open: %.0f ms\n", ms);
        std::printf("peak while opening: %.1f MB (%.2f x file)\n", peakMb, peakMb / fileMb);
        std::printf("kept once open: %.1f MB on the heap (%.2f x file), %.1f MB resident\n", keptMb,
                    keptMb / fileMb, residentMb);
        std::printf("peak / kept: %.2f\n", peakMb / keptMb);
    } catch (const DxfError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
