#include "output_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "drawing_file.h"

namespace kova::tool {
namespace {

namespace fs = std::filesystem;

// Permissions of a new file under the process's umask. Taken once, before any worker starts,
// because reading the umask means setting it.
mode_t OutputMode() {
    static const mode_t mode = [] {
        const mode_t mask = umask(0);
        umask(mask);
        return static_cast<mode_t>(0666 & ~mask);
    }();
    return mode;
}

}  // namespace

void PrepareOutputFiles() { OutputMode(); }

void WriteOutputFile(const std::string& path, std::string_view bytes) {
    if (path == "-") {
        if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() ||
            std::fflush(stdout) != 0) {
            throw ToolError("standard output: " + std::generic_category().message(errno));
        }
        return;
    }
    const fs::path target(path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string temp = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(temp.data());
    if (fd < 0) throw ToolError(path + ": " + std::generic_category().message(errno));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno;
            close(fd);
            unlink(temp.c_str());
            throw ToolError(path + ": " + std::generic_category().message(error));
        }
        done += static_cast<std::size_t>(n);
    }
    // mkstemp makes the file private; an output gets the usual permissions.
    fchmod(fd, OutputMode());
    if (close(fd) != 0 || std::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        unlink(temp.c_str());
        throw ToolError(path + ": " + std::generic_category().message(error));
    }
}

void WriteOutputFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    WriteOutputFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace kova::tool
