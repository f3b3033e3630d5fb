#include "drawing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "player/player.h"

namespace kova::tool {

std::vector<uint8_t> ReadDrawingFile(const std::string& path) {
    // The player's file rules, so that the tool reads exactly the bytes the viewer decodes.
    FileBuffer buffer;
    const LoadResult loaded = LoadDrawingFile(path, buffer);
    if (loaded.status == LoadStatus::NoFile) throw ToolError("no drawing file given");
    if (loaded.status != LoadStatus::Loaded) throw ToolError(loaded.message);
    return {buffer.data, buffer.data + buffer.length};
}

std::string ReadTextFile(const std::string& path) {
    const auto fail = [&path](const std::string& reason) { return ToolError(path + ": " + reason); };
    const auto reason = [](int error) { return std::generic_category().message(error); };
    // Opening a FIFO for reading waits for a writer unless it is opened without blocking.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw fail(reason(errno));
    struct stat info {};
    std::string refused;
    if (fstat(fd, &info) != 0) refused = reason(errno);
    else if (S_ISDIR(info.st_mode)) refused = reason(EISDIR);
    else if (!S_ISREG(info.st_mode)) refused = "not a regular file";
    if (!refused.empty()) {
        close(fd);
        throw fail(refused);
    }
    // One byte beyond the limit tells a text that fits from one that does not.
    std::string text(kMaxTextBytes + 1, '\0');
    std::size_t used = 0;
    while (used < text.size()) {
        const ssize_t n = read(fd, text.data() + used, text.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int read_error = errno;
            close(fd);
            throw fail(reason(read_error));
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    close(fd);
    if (used > kMaxTextBytes) {
        throw fail("larger than the " + std::to_string(kMaxTextBytes) +
                   "-byte (1 MB) limit of a drawing text");
    }
    text.resize(used);
    return text;
}

}  // namespace kova::tool
