// Where a decode's work units go: the exact units of every frame added up, and the units each
// place in the decoder charged (the file and line of its charging call, found with addr2line in
// this program's debugging information). It decodes as the charge audit does, with the decoder
// built again around a counting work account (counting_work_budget.cpp), which keeps the same
// budgets and refusals, so the frames and charges are the decoder's own. Not for timing.
//
//   charge_count [--depth 1|2|6] [--sites N] FILE...
//       per file: "FILE units UNITS" and then the N sites that charged the most (default 8),
//       "  SHARE% UNITS CALLS FILE:LINE FUNCTION"
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "audit_decode.h"
#include "counting_work_budget.h"

namespace {

using namespace kova;
using namespace kova::audit;

// A demangled function name without its parameter list (and qualifiers after it), keeping
// "(anonymous namespace)" within the name.
std::string WithoutParameters(const std::string& name) {
    const size_t close = name.rfind(')');
    if (close == std::string::npos) return name;
    int depth = 0;
    for (size_t i = close + 1; i-- > 0;) {
        if (name[i] == ')') ++depth;
        if (name[i] == '(' && --depth == 0) return name.substr(0, i);
    }
    return name;
}

// "file:line function" of each return address, innermost inlined frame first, from addr2line.
std::map<void*, std::string> SiteNames(const std::vector<ChargeSite>& sites) {
    std::map<void*, std::string> names;
    if (sites.empty()) return names;
    Dl_info info{};
    if (!dladdr(sites[0].address, &info) || !info.dli_fbase) return names;
    const auto base = reinterpret_cast<uintptr_t>(info.dli_fbase);
    std::string command = "addr2line -C -f -i -a -e /proc/" + std::to_string(getpid()) + "/exe";
    for (const ChargeSite& s : sites) {
        // The call instruction ends just before the return address.
        char offset[32];
        std::snprintf(offset, sizeof offset, " 0x%lx",
                      static_cast<unsigned long>(reinterpret_cast<uintptr_t>(s.address) - base - 1));
        command += offset;
    }
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return names;
    // Each address is printed as "0x...", then pairs of lines (function, file:line), innermost
    // first; the first pair names the site.
    char line[4096];
    size_t index = 0;
    int pair_line = 0;
    std::string function;
    bool named = false;
    while (std::fgets(line, sizeof line, pipe)) {
        std::string text = line;
        if (!text.empty() && text.back() == '\n') text.pop_back();
        if (text.rfind("0x", 0) == 0) {
            if (pair_line != 0 || named) ++index;
            pair_line = 0;
            named = false;
            continue;
        }
        if (index >= sites.size() || named) continue;
        if (pair_line == 0) {
            function = text;
            pair_line = 1;
        } else {
            const size_t cut = text.find("/decoder/");
            std::string where = cut == std::string::npos ? text : text.substr(cut + 9);
            where = where.substr(0, where.find(' '));  // without " (discriminator N)"
            names[sites[index].address] = where + " " + WithoutParameters(function);
            named = true;
        }
    }
    pclose(pipe);
    return names;
}

int Usage() {
    std::fprintf(stderr, "usage: charge_count [--depth 1|2|6] [--sites N] FILE...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int depth = 6;
    int shown = 8;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--depth" && i + 1 < argc) depth = std::atoi(argv[++i]);
        else if (arg == "--sites" && i + 1 < argc) shown = std::atoi(argv[++i]);
        else if (!arg.empty() && arg[0] == '-') return Usage();
        else files.push_back(arg);
    }
    const int32_t colour_request = ColourRequest(depth);
    if (files.empty() || colour_request == 0) return Usage();
    int failed = 0;
    for (const std::string& file : files) {
        std::vector<uint8_t> bytes;
        try {
            bytes = DrawingBytes(file);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "charge_count: %s: %s\n", file.c_str(), e.what());
            ++failed;
            continue;
        }
        if (bytes.size() > static_cast<size_t>(kFileBufferBytes)) {
            std::fprintf(stderr, "charge_count: %s: %zu bytes, over %d\n", file.c_str(),
                         bytes.size(), kFileBufferBytes);
            ++failed;
            continue;
        }
        FrameTable table;
        AuditDecoder decoder;
        ResetChargeCounts();
        try {
            Decode(bytes, colour_request, table, decoder);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "charge_count: %s: %s\n", file.c_str(), e.what());
            ++failed;
            continue;
        }
        const uint64_t total = DecodeCharged();
        const std::vector<ChargeSite> sites = ChargeSites();
        const std::map<void*, std::string> names = SiteNames(sites);
        std::printf("%s units %llu\n", file.c_str(), static_cast<unsigned long long>(total));
        for (size_t k = 0; k < sites.size() && static_cast<int>(k) < shown; ++k) {
            const ChargeSite& s = sites[k];
            const auto name = names.find(s.address);
            std::printf("  %5.1f%% %14llu %12llu %s\n", total ? 100.0 * s.units / total : 0.0,
                        static_cast<unsigned long long>(s.units),
                        static_cast<unsigned long long>(s.calls),
                        name == names.end() ? "?" : name->second.c_str());
        }
    }
    return failed ? 1 : 0;
}
