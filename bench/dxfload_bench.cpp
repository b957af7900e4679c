// Opening a drawing in cadhost: time and memory of the open (the drawing
// model alone), then of making the geometry its first plot draws, beside
// ezdxf's readfile of the same file, runs taking turns.
//   tarnwick_bench_dxfload [ENTITIES] [FILE] [RUNS]
// Writes a made-up drawing of ENTITIES entities (default 400000) to FILE (a
// temporary file when not given; an existing FILE is read as it is) and
// opens it RUNS times (default 3). ezdxf runs in a Python process of its
// own, started and imported before the timing; TARNWICK_BENCH_NO_EZDXF=1
// leaves it out.

#include "benchdrawing.h"
#include "dxfgeometry.h"
#include "dxfload.h"
#include "dxfreader.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <malloc.h>
#include <fstream>
#include <string>
#include <vector>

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

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

QString listed(const std::vector<double>& v)
{
    QStringList out;
    for (const double ms : v)
        out << QString::number(ms, 'f', 0);
    return out.join(QStringLiteral(" "));
}

// ezdxf.readfile in a Python process that stays: one line in, the time out.
class Ezdxf
{
public:
    explicit Ezdxf(const QString& path)
    {
        static const char* const script = R"(
import sys, time
try:
    import ezdxf
except ImportError:
    print("absent", flush=True); sys.exit(0)
print("ready", ezdxf.__version__, flush=True)
for line in sys.stdin:
    t = time.perf_counter()
    doc = ezdxf.readfile(sys.argv[1])
    ms = (time.perf_counter() - t) * 1000
    del doc
    print("%.3f" % ms, flush=True)
)";
        m_process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QLatin1String(script), path});
        const QString first = line();
        m_present = first.startsWith(QStringLiteral("ready"));
        m_version = first.mid(6);
    }
    ~Ezdxf()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(30000))
            m_process.kill();
    }
    bool present() const { return m_present; }
    QString version() const { return m_version; }
    double read()
    {
        m_process.write("read\n");
        bool ok = false;
        const double ms = line().toDouble(&ok);
        if (!ok) {
            std::fprintf(stderr, "ezdxf: %s\n", m_process.readAllStandardError().constData());
            m_present = false;
        }
        return ok ? ms : -1;
    }

private:
    QString line()
    {
        while (!m_process.canReadLine())
            if (!m_process.waitForReadyRead(1800000))
                return QString();
        return QString::fromUtf8(m_process.readLine()).trimmed();
    }

    QProcess m_process;
    bool m_present = false;
    QString m_version;
};

} // namespace

int main(int argc, char** argv)
{
    const int entities = argc > 1 ? std::atoi(argv[1]) : 400000;
    QTemporaryDir dir;
    const QString path = argc > 2 ? QString::fromLocal8Bit(argv[2]) : dir.filePath(QStringLiteral("bench.dxf"));
    const int runs = std::max(1, argc > 3 ? std::atoi(argv[3]) : 3);
    if (!QFileInfo::exists(path) && !writeBenchDrawing(path, entities)) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        return 1;
    }
    const double fileMb = double(QFileInfo(path).size()) / 1048576.0;
    std::unique_ptr<Ezdxf> ezdxf;
    if (qEnvironmentVariableIntValue("TARNWICK_BENCH_NO_EZDXF") == 0)
        ezdxf = std::make_unique<Ezdxf>(path);

    std::vector<double> opens, geometries, reads;
    try {
        for (int run = 0; run < runs; ++run) {
            const bool measureMemory = run == 0;
            if (measureMemory)
                resetPeak();
            const long before = statusKb("VmRSS");
            const size_t heapBefore = heapBytes();
            QElapsedTimer timer;
            timer.start();
            const cad::LoadedDrawing loaded = cad::loadDxfDrawing(path, qint64(4) << 30);
            opens.push_back(double(timer.nsecsElapsed()) / 1e6);
            if (measureMemory) {
                const double peakMb = double(statusKb("VmHWM") - before) / 1024.0;
                // What the open drawing holds on the heap (resident size also counts
                // memory freed during the read that the allocator has not given back).
                const double keptMb = double(heapBytes() - heapBefore) / 1048576.0;
                std::printf("file: %.1f MB, %lld entities\n", fileMb, static_cast<long long>(loaded.modelSpace.size()));
                std::printf("peak while opening: %.1f MB (%.2f x file)\n", peakMb, peakMb / fileMb);
                std::printf("kept once open (the model and the file's bytes for the first plot): %.1f MB on the heap "
                            "(%.2f x file)\n",
                            keptMb, keptMb / fileMb);
                resetPeak();
            }
            const long beforeGeometry = statusKb("VmRSS");
            const size_t heapBeforeGeometry = heapBytes();
            timer.restart();
            QString error;
            const std::shared_ptr<const dxf::Geometry> geometry = loaded.geometry->get(&error);
            geometries.push_back(double(timer.nsecsElapsed()) / 1e6);
            if (!geometry) {
                std::fprintf(stderr, "%s\n", qPrintable(error));
                return 1;
            }
            if (measureMemory) {
                std::printf("geometry of the first plot: %lld items; peak while making it %.1f MB, then %.1f MB more on "
                            "the heap (the file's bytes let go)\n",
                            static_cast<long long>(geometry->items.size()),
                            double(statusKb("VmHWM") - beforeGeometry) / 1024.0,
                            (double(heapBytes()) - double(heapBeforeGeometry)) / 1048576.0);
            }
            if (ezdxf && ezdxf->present())
                reads.push_back(ezdxf->read());
        }
    } catch (const DxfError& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    std::vector<double> both;
    for (size_t i = 0; i < opens.size(); ++i)
        both.push_back(opens[i] + geometries[i]);
    std::printf("%d runs, taking turns with ezdxf:\n", runs);
    std::printf("open (drawing model, SHA-256 of the file): %.0f ms median (%s), %.1f ms/MB\n", median(opens),
                qPrintable(listed(opens)), median(opens) / fileMb);
    std::printf("geometry at the first plot: %.0f ms median (%s)\n", median(geometries), qPrintable(listed(geometries)));
    std::printf("open + first plot's geometry: %.0f ms median, %.1f ms/MB\n", median(both), median(both) / fileMb);
    if (!reads.empty())
        std::printf("ezdxf %s readfile (whole document as objects): %.0f ms median (%s), %.1f ms/MB\n",
                    qPrintable(ezdxf->version()), median(reads), qPrintable(listed(reads)), median(reads) / fileMb);
    else
        std::printf("ezdxf readfile: left out or absent\n");
    return 0;
}
