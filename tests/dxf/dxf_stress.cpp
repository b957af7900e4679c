// Run by hand, not by ctest.
//   dxf_stress time FILE [RUNS]          read FILE RUNS times, print the times
//   dxf_stress mutate ITERATIONS FILE... read random mutations of the files;
//                                        anything but a drawing or a DxfError aborts

#include "dxfreader.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QFile>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <exception>
#include <random>
#include <vector>

namespace {

// Gives the whole file as bytes, so the read tests work from memory and not from disk. A file that
// can't be opened ends the program with code 2, which means callers need no check; an empty file
// comes back as an empty array.
QByteArray load(const char* path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot open %s\n", path);
        std::exit(2);
    }
    return file.readAll();
}

int timeReads(const char* path, int runs)
{
    // Loaded once, before the loop, so disk time stays out of each run's figures.
    const QByteArray data = load(path);
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const std::clock_t cpuStart = std::clock();
        const DxfDrawing drawing = readDxfData(data, QString::fromLocal8Bit(path));
        // Adding up the attributes walks the result inside the timed stretch: both clocks are read
        // only after this loop.
        qsizetype attribs = 0;
        for (const DxfEntity& entity : drawing.modelSpace)
            attribs += entity.attribs.size();
        // std::clock counts processor time while the timer counts elapsed time, so waiting shows
        // up as a gap between the two. With CLOCKS_PER_SEC at 1000000, a difference of 250000 is
        // 250 ms.
        const double cpuMs = double(std::clock() - cpuStart) * 1000.0 / CLOCKS_PER_SEC;
        std::printf("%s: %.1f MB, %lld entities, %lld attributes, read in %.1f ms (%.1f ms CPU)\n", path,
                    double(data.size()) / 1e6, static_cast<long long>(drawing.modelSpace.size()),
                    static_cast<long long>(attribs), double(timer.nsecsElapsed()) / 1e6, cpuMs);
    }
    return 0;
}

// Takes its own copy of the data, so the edits never reach the caller's input. Makes between 1 and
// 8 random edits, one on top of the other, and stops early once nothing is left to edit.
QByteArray mutate(QByteArray data, std::mt19937& random)
{
    static const char* const kTokens[] = {"\n", "\r\n", "0\n", "0\nSECTION\n", "0\nENDSEC\n", "0\nEOF\n",
                                          "66\n1\n", "0\nATTRIB\n", "0\nSEQEND\n", "\\U+", "\\U+0001f",
                                          "102\n{X\n", "1001\nA\n", "330\n1F\n", "  ", "\x81", "\xff"};
    const int edits = 1 + static_cast<int>(random() % 8);
    // The isEmpty test also guards the modulo below, which would divide by zero on empty data;
    // truncating at 0 is one way to get there.
    for (int e = 0; e < edits && !data.isEmpty(); ++e) {
        const qsizetype at = static_cast<qsizetype>(random() % static_cast<unsigned>(data.size()));
        switch (random() % 5) {
        case 0: data[at] = static_cast<char>(random() % 256); break;
        // Up to 64 bytes go; remove stops at the end of the data when fewer are left.
        case 1: data.remove(at, 1 + random() % 64); break;
        case 2: data.insert(at, kTokens[random() % std::size(kTokens)]); break;
        case 3: data.truncate(at); break;
        default: { // copy a piece of the file elsewhere
            const qsizetype from = static_cast<qsizetype>(random() % static_cast<unsigned>(data.size()));
            // mid makes the piece, at most 200 bytes and cut short at the end, before insert moves
            // anything, so source and target may overlap.
            data.insert(at, data.mid(from, 1 + random() % 200));
        }
        }
    }
    return data;
}

int mutateReads(long iterations, const std::vector<QByteArray>& inputs)
{
    // The fixed seed makes a run with the same arguments repeat the same mutations. To reach a
    // reported iteration again, start from 0, because every mutation moves the generator on.
    std::mt19937 random(20240401);
    long drawings = 0;
    long errors = 0;
    for (long i = 0; i < iterations; ++i) {
        // Takes the inputs in turn: with 3 files, iteration 4 uses the second. There must be at
        // least one input, which main ensures by asking for argc >= 4.
        const QByteArray data = mutate(inputs[static_cast<size_t>(i) % inputs.size()], random);
        try {
            readDxfData(data, QStringLiteral("mutant.dxf"));
            ++drawings;
        } catch (const DxfError&) {
            // Being refused is as good a result as being read; a mutation may well leave a valid
            // drawing.
            ++errors;
        } catch (const std::exception& other) {
            std::fprintf(stderr, "iteration %ld: unexpected exception %s\n", i, other.what());
            return 1;
        }
    }
    std::printf("%ld mutations: %ld read, %ld DxfError\n", iterations, drawings, errors);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 3 && QByteArray(argv[1]) == "time") {
        try {
            return timeReads(argv[2], argc >= 4 ? std::atoi(argv[3]) : 5);
        } catch (const DxfError& error) {
            std::fprintf(stderr, "%s\n", error.what());
            return 1;
        }
    }
    if (argc >= 4 && QByteArray(argv[1]) == "mutate") {
        std::vector<QByteArray> inputs;
        for (int i = 3; i < argc; ++i)
            inputs.push_back(load(argv[i]));
        return mutateReads(std::atol(argv[2]), inputs);
    }
    std::fprintf(stderr, "usage: %s time FILE [RUNS] | mutate ITERATIONS FILE...\n", argv[0]);
    return 2;
}
