// The charge audit: how long a work unit takes, kind by kind, in the build this program is built in
// (scripts/benchmark.sh builds it in the release tree build-bench/).
//
// Every charge the decoder makes is a claim about what the work it pays for costs. Each drawing of
// the audit (benchmarks/audit/*.kvt, and the worst drawings of benchmarks/worst/) does mostly one
// charged kind of work until the budget ends it, in every frame; benchmarks/audit/found/ holds the
// worst the adversarial search found. Each is decoded as the benchmark decodes the gallery, at
// 320 x 240, 60 frames, into one frame table reused by every run, on the one core the program is
// pinned to; the time is the least of several runs, and the units are what the decode charged:
// the first frame's charge and 59 times the largest later frame's (each later frame of an audit
// drawing is cut by the budget, so they charge alike), or once for a drawing without animation,
// whose later frames are copies of frame 1; charge_count adds up the exact units and says which
// call sites charged them. A unit's time over the figure the README states for a
// release build shows as a ratio above 1: an under-charged kind.
//
//   charge_audit [--runs N] [--depth 1|2|6] [--markdown]
//       the audit table, drawing by drawing
//   charge_audit --time [--runs N] [--depth 1|2|6] FILE...
//       one line a file (.kvt is compiled first, anything else is read as a drawing file):
//       "FILE ms units ns_per_unit frames_cut first_units later_units bytes", or
//       "FILE error REASON"; the adversarial search reads these lines.
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audit_decode.h"
#include "compose/frame_loop.h"

namespace {

using namespace kova;
using namespace kova::audit;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The README's figure for a release build: about a third of 0.16 ns a unit.
constexpr double kStatedNsPerUnit = 0.16 / 3;

struct Measured {
    double seconds = 0;       // the least of the runs
    double units = 0;         // first frame's charge + (frames - 1) x the largest later one's
    uint64_t first = 0;
    uint64_t later = 0;
    int32_t frames_cut = 0;
};

Measured Measure(const std::vector<uint8_t>& bytes, int32_t colour_request, int runs) {
    FrameTable table;
    AuditDecoder decoder;
    Measured m;
    // The table's pages and the caches, warmed.
    const bool animated = Decode(bytes, colour_request, table, decoder) != 0;
    for (int i = 0; i < runs; ++i) {
        const Clock::time_point start = Clock::now();
        Decode(bytes, colour_request, table, decoder);
        const double s = std::chrono::duration<double>(Clock::now() - start).count();
        if (i == 0 || s < m.seconds) m.seconds = s;
    }
    const DecodeWork& work = LastDecodeWork(*decoder.state);
    m.first = work.first_charged;
    m.later = work.most_later_charged;
    m.frames_cut = work.frames_cut;
    // A drawing without an Animation element draws frame 1 and copies it into the later frames.
    const int drawn_later = animated ? kFrames - 1 : 1;
    m.units = static_cast<double>(work.first_charged) +
              static_cast<double>(drawn_later) * static_cast<double>(work.most_later_charged);
    return m;
}

double NsPerUnit(const Measured& m) { return m.units > 0 ? m.seconds * 1e9 / m.units : 0; }

// The kind a drawing of the audit isolates: its first line, "# kind: ...".
std::string KindOf(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    const std::string tag = "# kind: ";
    return line.rfind(tag, 0) == 0 ? line.substr(tag.size()) : "?";
}

// The worst drawings of benchmarks/worst and the kinds they were made to spend their units on.
struct WorstDrawing {
    const char* stem;
    const char* kind;
};
constexpr WorstDrawing kWorst[] = {
    {"distinct-lines", "trace steps, stamp points (long lines, distinct)"},
    {"distinct-arcs", "walk steps, arcs (bulged segments, distinct)"},
    {"distinct-ellipses", "ellipse rows (distinct)"},
    {"distinct-box-fills", "fill rows, fill bytes (inside the surface)"},
    {"distinct-edge-fills", "fill rows, fill bytes (across the surface's edge)"},
    {"distinct-pens", "wide-pen points, stamp rows (distinct)"},
    {"distinct-thin-pens", "stamp points, stamp rows (one-pixel pen, distinct)"},
    {"tiny-dots", "paints (tiny copies, distinct)"},
    {"tiny-polygons", "paints, vertices (tiny copies)"},
    {"tiny-stars", "paints, vertices (tiny copies)"},
    {"tiny-filled-squares", "paints, fill rows (tiny copies)"},
    {"tiny-dashed-rectangles", "paints, traces (tiny dashed copies)"},
    {"tiny-mixed", "paints (tiny mixed copies)"},
    {"nested-masks-moving", "mask rows, mask bytes"},
    {"nested-masks2", "mask rows, mask bytes"},
    {"nested-elems", "element visits"},
    {"nested-far-instances", "list steps"},
    {"nested-instance-members", "members (instanced group)"},
    {"nested-animinst", "members, copies (animated instances)"},
    {"nested-tiny-arcs", "arcs (tiny)"},
    {"nested-dash", "traces (dashed)"},
    {"nested-pens", "wide-pen points"},
    {"nested-stars", "vertices"},
    {"nested-ellipse", "ellipse rows"},
    {"nested-fills", "fill rows, fill bytes"},
    {"nested-grid", "traces (grid)"},
    {"nested-arcs", "arcs, walk steps"},
};

struct Row {
    std::string kind;
    std::string drawing;
    size_t bytes;
    Measured m;
};

void PinToOneCore() {
    const int cpu = sched_getcpu();
    if (cpu < 0) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    sched_setaffinity(0, sizeof set, &set);
}

int TimeFiles(const std::vector<std::string>& files, int32_t colour_request, int runs) {
    int failed = 0;
    for (const std::string& file : files) {
        try {
            const std::vector<uint8_t> bytes = DrawingBytes(file);
            if (bytes.size() > static_cast<size_t>(kFileBufferBytes)) {
                std::printf("%s error %zu bytes, over %d\n", file.c_str(), bytes.size(),
                            kFileBufferBytes);
                ++failed;
                continue;
            }
            const Measured m = Measure(bytes, colour_request, runs);
            std::printf("%s %.3f %.0f %.4f %d %llu %llu %zu\n", file.c_str(), m.seconds * 1e3,
                        m.units, NsPerUnit(m), m.frames_cut,
                        static_cast<unsigned long long>(m.first),
                        static_cast<unsigned long long>(m.later), bytes.size());
        } catch (const std::exception& e) {
            // A text's fault names its line and column; it goes on one line with the file.
            std::string reason = e.what();
            std::replace(reason.begin(), reason.end(), '\n', ' ');
            std::printf("%s error %s\n", file.c_str(), reason.c_str());
            ++failed;
        }
        std::fflush(stdout);
    }
    return failed ? 1 : 0;
}

std::vector<fs::path> Files(const fs::path& folder, const char* extension) {
    std::vector<fs::path> paths;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().extension() == extension) paths.push_back(entry.path());
    }
    std::sort(paths.begin(), paths.end());
    return paths;
}

int Audit(int32_t colour_request, int runs, bool markdown) {
    std::vector<Row> rows;
    const auto add = [&](const std::string& kind, const std::string& name,
                         const std::vector<uint8_t>& bytes) {
        Row row{kind, name, bytes.size(), Measure(bytes, colour_request, runs)};
        std::fprintf(stderr, "%-28s %8.1f ms  %6.3f ns a unit\n", name.c_str(),
                     row.m.seconds * 1e3, NsPerUnit(row.m));
        rows.push_back(row);
    };
    std::vector<fs::path> drawings = Files(KOVA_AUDIT_DIR, ".kvt");
    const fs::path found = fs::path(KOVA_AUDIT_DIR) / "found";
    if (fs::is_directory(found)) {
        for (const fs::path& path : Files(found, ".kvt")) drawings.push_back(path);
    }
    for (const fs::path& path : drawings) {
        try {
            const std::string folder = path.parent_path() == found ? "found/" : "";
            add(KindOf(path), folder + path.stem().string(), DrawingBytes(path));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "charge_audit: %s: %s\n", path.string().c_str(), e.what());
            return 1;
        }
    }
    for (const WorstDrawing& w : kWorst) {
        const fs::path path = fs::path(KOVA_WORST_DIR) / (std::string(w.stem) + ".kva");
        if (!fs::exists(path)) continue;
        add(w.kind, std::string("worst/") + w.stem, DrawingBytes(path));
    }
    std::sort(rows.begin(), rows.end(),
              [](const Row& a, const Row& b) { return NsPerUnit(a.m) > NsPerUnit(b.m); });
    if (markdown) {
        std::printf("| kind | drawing | bytes | units (1e9) | frames cut | ms | ns a unit | x stated |\n");
        std::printf("|---|---|---:|---:|---:|---:|---:|---:|\n");
    } else {
        std::printf("%-48s %-34s %5s %8s %4s %9s %8s %8s\n", "kind", "drawing", "bytes",
                    "units/1e9", "cut", "ms", "ns/unit", "x stated");
    }
    for (const Row& r : rows) {
        const double ns = NsPerUnit(r.m);
        const char* format = markdown ? "| %s | %s | %zu | %.2f | %d | %.1f | %.3f | %.2f |\n"
                                      : "%-48s %-34s %5zu %8.2f %4d %9.1f %8.3f %8.2f\n";
        std::printf(format, r.kind.c_str(), r.drawing.c_str(), r.bytes, r.m.units / 1e9,
                    r.m.frames_cut, r.m.seconds * 1e3, ns, ns / kStatedNsPerUnit);
    }
    return 0;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: charge_audit [--runs N] [--depth 1|2|6] [--markdown]\n"
                 "       charge_audit --time [--runs N] [--depth 1|2|6] FILE...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    int depth = 6;
    bool markdown = false;
    bool time = false;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--runs" && i + 1 < argc) {
            runs = std::atoi(argv[++i]);
        } else if (arg == "--depth" && i + 1 < argc) {
            depth = std::atoi(argv[++i]);
        } else if (arg == "--markdown") {
            markdown = true;
        } else if (arg == "--time") {
            time = true;
        } else if (arg == "-h" || arg == "--help") {
            Usage();
            return 0;
        } else if (!arg.empty() && arg[0] == '-') {
            std::fprintf(stderr, "charge_audit: unknown option %s\n", arg.c_str());
            return Usage();
        } else {
            files.push_back(arg);
        }
    }
    const int32_t colour_request = ColourRequest(depth);
    if (runs < 1 || colour_request == 0) return Usage();
    if (time != !files.empty()) return Usage();
    PinToOneCore();
    return time ? TimeFiles(files, colour_request, runs) : Audit(colour_request, runs, markdown);
}
