#include "drawing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kova::tool {
namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() {
        if (fd_ >= 0) close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

[[noreturn]] void Fail(const std::string& path, const std::string& reason) {
    throw ToolError(path + ": " + reason);
}

}  // namespace

std::vector<uint8_t> ReadDrawingFile(const std::string& path) {
    FileDescriptor file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (file.get() < 0) Fail(path, std::strerror(errno));
    struct stat info {};
    if (fstat(file.get(), &info) != 0) Fail(path, std::strerror(errno));
    if (S_ISDIR(info.st_mode)) Fail(path, std::strerror(EISDIR));

    // Read one byte more than the limit, so that a larger file is recognised whatever its kind.
    std::vector<uint8_t> bytes(kMaxDrawingBytes + 1);
    std::size_t used = 0;
    while (used < bytes.size()) {
        const ssize_t n = read(file.get(), bytes.data() + used, bytes.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail(path, std::strerror(errno));
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    if (used > kMaxDrawingBytes) {
        Fail(path, "larger than the " + std::to_string(kMaxDrawingBytes) +
                       "-byte limit of a drawing");
    }
    bytes.resize(used);
    return bytes;
}

}  // namespace kova::tool
