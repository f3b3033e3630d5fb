#include "output_file.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "commands.h"
#include "drawing_file.h"

namespace kova::tool {
namespace {

namespace fs = std::filesystem;

// Bytes gathered before a write to a temporary file or a write-through.
constexpr std::size_t kWriteChunk = 64 * 1024;

// Symbolic links followed at most, as the system does.
constexpr int kMaxLinks = 40;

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

// The names of the temporary files that exist right now, so that a signal that ends the process
// can remove them. A slot is taken and its file created under the lock, so no temporary file
// exists that the list does not hold.
struct TemporaryFiles {
    std::mutex mutex;
    std::vector<std::string> names;   // an empty name is a free slot
};

TemporaryFiles& Temporaries() {
    static TemporaryFiles files;
    return files;
}

// Waits for one of the signals the other threads block, removes every temporary file and ends
// the process by that signal. The lock is never given back: a thread about to create a temporary
// file waits on it until the process is gone.
void RemoveTemporariesOnSignal(sigset_t signals) {
    int number = 0;
    while (sigwait(&signals, &number) != 0) {
    }
    TemporaryFiles& files = Temporaries();
    files.mutex.lock();
    for (const std::string& name : files.names) {
        if (!name.empty()) unlink(name.c_str());
    }
    std::signal(number, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, number);
    pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    raise(number);
    _exit(128 + number);
}

void StartSignalWatch() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int number : {SIGINT, SIGTERM, SIGHUP}) {
        // A signal the process was started to ignore stays ignored.
        struct sigaction current {};
        if (sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        sigaddset(&signals, number);
    }
    // Blocked here, inherited by every thread started later, taken by the watch alone.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::thread(RemoveTemporariesOnSignal, signals).detach();
}

// Creates a temporary file from the name pattern in a free slot; returns the slot, or -1 with
// errno set.
int CreateTemporary(std::string pattern, int& fd) {
    TemporaryFiles& files = Temporaries();
    std::lock_guard<std::mutex> lock(files.mutex);
    std::size_t slot = 0;
    while (slot < files.names.size() && !files.names[slot].empty()) ++slot;
    fd = mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) return -1;
    if (slot == files.names.size()) files.names.emplace_back();
    files.names[slot] = std::move(pattern);
    return static_cast<int>(slot);
}

std::string TemporaryName(int slot) {
    TemporaryFiles& files = Temporaries();
    std::lock_guard<std::mutex> lock(files.mutex);
    return files.names[static_cast<std::size_t>(slot)];
}

// Removes the file when remove is set (it was not renamed into place), and frees the slot.
void ReleaseTemporary(int slot, bool remove) {
    TemporaryFiles& files = Temporaries();
    std::lock_guard<std::mutex> lock(files.mutex);
    std::string& name = files.names[static_cast<std::size_t>(slot)];
    if (remove) unlink(name.c_str());
    name.clear();
}

// Writes every byte, waiting where the file takes no more for now; 0 or the error number.
int WriteAll(int fd, const uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN) {
                pollfd wait{fd, POLLOUT, 0};
                poll(&wait, 1, -1);
                continue;
            }
            return errno;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

// The name a chain of symbolic links ends at, found without opening anything: a new file is made
// there, and the links stay as they are.
std::string FinalName(std::string path) {
    for (int hop = 0; hop < kMaxLinks; ++hop) {
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
        std::string link(4096, '\0');
        const ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return path;
        link.resize(static_cast<std::size_t>(n));
        path = link.front() == '/' ? link : (fs::path(path).parent_path() / link).string();
    }
    return path;
}

std::string Reason(int error) { return std::generic_category().message(error); }

}  // namespace

void PrepareOutputFiles() {
    static std::once_flag once;
    std::call_once(once, [] {
        OutputMode();
        StartSignalWatch();
    });
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
    PrepareOutputFiles();
    if (path == "-") {
        standard_output_ = true;
        fd_ = STDOUT_FILENO;
        return;
    }
    struct stat existing {};
    if (stat(path.c_str(), &existing) != 0) {
        if (errno != ENOENT) Throw(errno);
        OpenTemporary(FinalName(path), nullptr);
        return;
    }
    if (S_ISDIR(existing.st_mode)) Throw(EISDIR);
    if (!S_ISREG(existing.st_mode)) {
        // A device or FIFO is written as it is; renaming a file over it would replace the node.
        fd_ = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
        if (fd_ < 0) Throw(errno);
        return;
    }
    if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) Throw(errno);
    // A regular file with one name is replaced whole. The final name must be that very file: a
    // link of the system's (a descriptor under /proc) may name a file that has gone.
    const std::string target = FinalName(path);
    struct stat named {};
    if (existing.st_nlink == 1 && lstat(target.c_str(), &named) == 0 &&
        named.st_dev == existing.st_dev && named.st_ino == existing.st_ino) {
        OpenTemporary(target, &existing);
        if (fd_ >= 0) return;
    }
    // Rewriting the file keeps its other names (and works in a folder that takes no new files);
    // the bytes wait in memory until Commit, so a failure before then leaves the file as it was.
    fd_ = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) Throw(errno);
    mode_ = Mode::InPlace;
}

// Opens a temporary file beside target. Where the folder refuses new files and the file exists,
// fd_ stays -1 so that the file is rewritten instead; every other failure throws.
void OutputFile::OpenTemporary(const std::string& target, const struct stat* existing) {
    // A short fixed name, so that it fits the system's name limit whatever the target's name.
    const fs::path folder = fs::path(target).parent_path();
    slot_ = CreateTemporary((folder / ".kova-XXXXXX").string(), fd_);
    if (slot_ < 0) {
        const int error = errno;
        if (existing && (error == EACCES || error == EPERM)) return;
        Throw(error);
    }
    target_ = target;
    mode_ = Mode::Temporary;
    if (!existing) {
        fchmod(fd_, OutputMode());
        return;
    }
    // The owner first: changing it clears set-user-ID bits that the permissions then restore.
    // Where the process may not give the file away, it keeps at least the group if it may.
    if ((existing->st_uid != geteuid() || existing->st_gid != getegid()) &&
        fchown(fd_, existing->st_uid, existing->st_gid) != 0) {
        [[maybe_unused]] const int ignored = fchown(fd_, static_cast<uid_t>(-1), existing->st_gid);
    }
    fchmod(fd_, existing->st_mode & 07777);
}

OutputFile::~OutputFile() {
    if (fd_ >= 0 && !standard_output_) close(fd_);
    if (slot_ >= 0) ReleaseTemporary(slot_, !committed_);
}

void OutputFile::Fail(int error) {
    if (error_ == 0) error_ = error;
    pending_.clear();
}

void OutputFile::Flush() {
    if (error_ == 0 && !pending_.empty()) {
        const int error = WriteAll(fd_, pending_.data(), pending_.size());
        if (error != 0) Fail(error);
    }
    pending_.clear();
}

void OutputFile::Write(const void* data, std::size_t size) {
    if (error_ != 0) return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    pending_.insert(pending_.end(), bytes, bytes + size);
    if (mode_ != Mode::InPlace && pending_.size() >= kWriteChunk) Flush();
}

void OutputFile::Commit() {
    if (mode_ == Mode::InPlace) {
        // Written over the old bytes from the start, then cut to the new length.
        if (error_ == 0 && lseek(fd_, 0, SEEK_SET) != 0) Fail(errno);
        const off_t length = static_cast<off_t>(pending_.size());
        Flush();
        if (error_ == 0 && ftruncate(fd_, length) != 0) Fail(errno);
    } else {
        Flush();
    }
    if (error_ != 0) Throw(error_);
    if (standard_output_) {
        committed_ = true;
        return;
    }
    const int fd = std::exchange(fd_, -1);
    if (close(fd) != 0) Throw(errno);
    if (mode_ == Mode::Temporary && rename(TemporaryName(slot_).c_str(), target_.c_str()) != 0) {
        Throw(errno);
    }
    committed_ = true;
}

void OutputFile::Throw(int error) const {
    throw ToolError((standard_output_ ? std::string("standard output") : path_) + ": " +
                    Reason(error));
}

void WriteOutputFile(const std::string& path, std::string_view bytes) {
    OutputFile out(path);
    out.Write(bytes.data(), bytes.size());
    out.Commit();
}

void WriteOutputFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    WriteOutputFile(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

void RefuseOutputOverInput(const std::vector<std::string>& inputs,
                           const std::vector<std::string>& outputs) {
    std::map<std::pair<dev_t, ino_t>, const std::string*> files;
    for (const std::string& input : inputs) {
        struct stat info {};
        if (stat(input.c_str(), &info) == 0) files.emplace(std::pair(info.st_dev, info.st_ino), &input);
    }
    for (const std::string& output : outputs) {
        struct stat info {};
        if (output == "-" || stat(output.c_str(), &info) != 0) continue;
        const auto found = files.find({info.st_dev, info.st_ino});
        if (found != files.end()) {
            throw UsageError("the output " + output + " is the same file as the input " +
                             *found->second + "; writing it would destroy the input");
        }
    }
}

}  // namespace kova::tool
