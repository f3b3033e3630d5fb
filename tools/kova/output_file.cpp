#include "output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <shared_mutex>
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

// Held shared while a file is rewritten in place, and taken whole by the signal watch before it
// ends the process, so that a handled signal never stops a rewrite between its first byte and
// its last.
std::shared_mutex& RewriteGuard() {
    static std::shared_mutex guard;
    return guard;
}

// The signals that end the process after its temporary files are removed.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1,
                                  SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF};

// Waits for one of the signals the other threads block, removes every temporary file and ends
// the process by that signal. The lock is never given back: a thread about to create a temporary
// file waits on it until the process is gone.
void RemoveTemporariesOnSignal(sigset_t signals) {
    int number = 0;
    while (sigwait(&signals, &number) != 0) {
    }
    RewriteGuard().lock();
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
    // A file grown past the size limit is reported as the write's EFBIG, not a silent death.
    std::signal(SIGXFSZ, SIG_IGN);
    for (const int number : kEndingSignals) {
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

// Temporary files are named .kova-PID-XXXXXX, so that a later run can tell the ones a killed run
// left behind: the same user's, of a process that no longer exists, unchanged for a minute (a run
// on another machine sharing the folder keeps writing its own).
constexpr const char kTemporaryPrefix[] = ".kova-";
constexpr time_t kStaleSeconds = 60;

std::string TemporaryPattern(const fs::path& folder) {
    return (folder / (kTemporaryPrefix + std::to_string(getpid()) + "-XXXXXX")).string();
}

// The process id of a temporary file's name, or 0 when the name is not one of ours.
pid_t TemporaryOwner(const std::string& name) {
    const std::size_t prefix = sizeof kTemporaryPrefix - 1;
    if (name.compare(0, prefix, kTemporaryPrefix) != 0) return 0;
    const std::size_t dash = name.find('-', prefix);
    if (dash == std::string::npos || name.size() != dash + 7) return 0;
    long long pid = 0;
    const auto [stop, error] = std::from_chars(name.data() + prefix, name.data() + dash, pid);
    if (error != std::errc{} || stop != name.data() + dash || pid <= 0 || pid > INT32_MAX) return 0;
    return static_cast<pid_t>(pid);
}

// Removes, once a run for each folder, the temporary files that killed runs left in it.
void RemoveStaleTemporaries(const fs::path& folder) {
    static std::mutex mutex;
    static std::set<std::string> swept;
    std::lock_guard<std::mutex> lock(mutex);
    const std::string key = folder.empty() ? "." : folder.string();
    if (!swept.insert(key).second) return;
    DIR* dir = opendir(key.c_str());
    if (!dir) return;
    const time_t now = time(nullptr);
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        const pid_t owner = TemporaryOwner(name);
        if (owner == 0 || owner == getpid()) continue;
        struct stat info {};
        if (fstatat(dirfd(dir), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_uid != geteuid()) continue;
        if (now - info.st_mtime < kStaleSeconds) continue;
        if (kill(owner, 0) == 0 || errno != ESRCH) continue;
        unlinkat(dirfd(dir), name.c_str(), 0);
    }
    closedir(dir);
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

// The descriptor a name of the system's stands for (/dev/stdout, /dev/stderr, /dev/fd/N,
// /proc/self/fd/N), found along a chain of symbolic links; -1 when the name is no such stream.
int StreamDescriptor(std::string path) {
    const std::string own = "/proc/" + std::to_string(getpid()) + "/fd/";
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        const std::string name = fs::path(path).lexically_normal().string();
        if (name == "/dev/stdout") return STDOUT_FILENO;
        if (name == "/dev/stderr") return STDERR_FILENO;
        for (const std::string& folder : {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
                                         std::string("/proc/thread-self/fd/"), own}) {
            if (name.compare(0, folder.size(), folder) != 0) continue;
            int fd = -1;
            const char* first = name.data() + folder.size();
            const char* last = name.data() + name.size();
            const auto [stop, error] = std::from_chars(first, last, fd);
            if (error == std::errc{} && stop == last && first != last && fd >= 0) return fd;
        }
        struct stat info {};
        if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return -1;
        std::string link(4096, '\0');
        const ssize_t n = readlink(path.c_str(), link.data(), link.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= link.size()) return -1;
        link.resize(static_cast<std::size_t>(n));
        path = link.front() == '/' ? link : (fs::path(path).parent_path() / link).string();
    }
    return -1;
}

// A file without a name in the temporary folder that holds an in-place output until Commit, so
// that its size is bounded by the disk, not by memory; -1 where the system has none.
int OpenSpool() {
    const char* folder = std::getenv("TMPDIR");
    for (const char* candidate : {folder, "/tmp"}) {
        if (!candidate || !*candidate) continue;
        const int fd = open(candidate, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) return fd;
    }
    return -1;
}

// Copies the first size bytes of one file over the start of another; 0 or the error number, and
// in copied how many bytes were written.
int CopyStart(int spool, int fd, off_t size, off_t& copied) {
    std::vector<uint8_t> chunk(kWriteChunk);
    copied = 0;
    while (copied < size) {
        const std::size_t want = static_cast<std::size_t>(std::min<off_t>(size - copied, kWriteChunk));
        const ssize_t n = pread(spool, chunk.data(), want, copied);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n < 0 ? errno : EIO;
        std::size_t done = 0;
        while (done < static_cast<std::size_t>(n)) {
            const ssize_t w = pwrite(fd, chunk.data() + done, static_cast<std::size_t>(n) - done,
                                     copied + static_cast<off_t>(done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return w < 0 ? errno : EIO;
            done += static_cast<std::size_t>(w);
        }
        copied += n;
    }
    return 0;
}

}  // namespace

void OpenStandardDescriptors() {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // open gives the lowest free descriptor, which is this one.
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
}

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
    if (const int stream = StreamDescriptor(path); stream >= 0) {
        // A stream the process was given (a log opened for appending, a pipe): written through
        // its own descriptor, so that its offset and append mode hold and nothing replaces it.
        const int flags = fcntl(stream, F_GETFL);
        if (flags < 0) Throw(errno);
        if ((flags & O_ACCMODE) == O_RDONLY) Throw(EBADF);
        fd_ = fcntl(stream, F_DUPFD_CLOEXEC, 0);
        if (fd_ < 0) Throw(errno);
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
    // the bytes wait in a spool (or in memory) until Commit, so a failure before then leaves the
    // file as it was.
    // Read too where it may, so that the old contents can be put back should the rewrite fail.
    fd_ = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY);
    readable_ = fd_ >= 0;
    if (fd_ < 0) fd_ = open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) Throw(errno);
    spool_ = OpenSpool();
    mode_ = Mode::InPlace;
}

// Opens a temporary file beside target. Where the folder refuses new files and the file exists,
// fd_ stays -1 so that the file is rewritten instead; every other failure throws.
void OutputFile::OpenTemporary(const std::string& target, const struct stat* existing) {
    // A short fixed name, so that it fits the system's name limit whatever the target's name.
    const fs::path folder = fs::path(target).parent_path();
    RemoveStaleTemporaries(folder);
    slot_ = CreateTemporary(TemporaryPattern(folder), fd_);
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
    if (spool_ >= 0) close(spool_);
    if (slot_ >= 0) ReleaseTemporary(slot_, !committed_);
}

void OutputFile::Fail(int error) {
    if (error_ == 0) error_ = error;
    pending_.clear();
}

void OutputFile::Flush() {
    if (error_ == 0 && !pending_.empty()) {
        const int into = mode_ == Mode::InPlace ? spool_ : fd_;
        const int error = WriteAll(into, pending_.data(), pending_.size());
        if (error != 0) Fail(error);
        if (into == spool_) spooled_ += static_cast<off_t>(pending_.size());
    }
    pending_.clear();
}

void OutputFile::Write(const void* data, std::size_t size) {
    if (error_ != 0) return;
    const auto* bytes = static_cast<const uint8_t*>(data);
    pending_.insert(pending_.end(), bytes, bytes + size);
    if ((mode_ != Mode::InPlace || spool_ >= 0) && pending_.size() >= kWriteChunk) Flush();
}

// Writes the spooled output over the file from its start and cuts the file to its length. The
// space is reserved first, so that a full disk fails before any old byte is lost; a copy of the
// old contents is kept aside, so that a failure part way (a size limit, an I/O error) puts them
// back; the handled signals wait until the rewrite is done. Only when putting them back fails too
// is the file damaged, and the message says so.
void OutputFile::Rewrite() {
    const std::vector<uint8_t> held = std::move(pending_);
    pending_.clear();
    off_t length = spooled_;
    if (spool_ >= 0) {
        if (!held.empty()) {
            const int error = WriteAll(spool_, held.data(), held.size());
            if (error != 0) Throw(error);
            length += static_cast<off_t>(held.size());
        }
    } else {
        length = static_cast<off_t>(held.size());
    }
    struct stat info {};
    if (fstat(fd_, &info) != 0) Throw(errno);
    const off_t old_length = info.st_size;
    // Blocks for the new length, the file's size unchanged; a file system that cannot reserve
    // space leaves it to the writes.
    if (length > 0 && fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, length) != 0 && errno != EOPNOTSUPP &&
        errno != ENOSYS) {
        Throw(errno);
    }
    int backup = -1;
    if (readable_ && old_length > 0) {
        backup = OpenSpool();
        off_t saved = 0;
        if (backup >= 0 && CopyStart(fd_, backup, old_length, saved) != 0) {
            close(backup);
            backup = -1;
        }
    }
    std::shared_lock<std::shared_mutex> guard(RewriteGuard());
    off_t copied = 0;
    int error = 0;
    if (spool_ >= 0) {
        error = CopyStart(spool_, fd_, length, copied);
    } else {
        for (std::size_t done = 0; done < held.size() && error == 0;) {
            const ssize_t w = pwrite(fd_, held.data() + done, held.size() - done, static_cast<off_t>(done));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) error = w < 0 ? errno : EIO;
            else done += static_cast<std::size_t>(w);
            copied = static_cast<off_t>(done);
        }
    }
    if (error == 0 && ftruncate(fd_, length) != 0) error = errno;
    if (error == 0) {
        if (backup >= 0) close(backup);
        return;
    }
    off_t restored = 0;
    const bool put_back = (old_length == 0 || (backup >= 0 && CopyStart(backup, fd_, old_length, restored) == 0)) &&
                          ftruncate(fd_, old_length) == 0;
    if (backup >= 0) close(backup);
    if (put_back) throw ToolError(path_ + ": " + Reason(error) + "; the file keeps its old contents");
    throw ToolError(path_ + ": " + Reason(error) + "; the file is damaged: " +
                    (copied == 0 ? std::string("it may hold part of the new output")
                                 : "its first " + std::to_string(copied) +
                                       " bytes are new and the rest is old"));
}

void OutputFile::Commit() {
    if (mode_ == Mode::InPlace) {
        if (error_ == 0 && spool_ >= 0) Flush();
        if (error_ != 0) Throw(error_);
        Rewrite();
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

void RefuseRepeatedOutputs(const std::vector<std::string>& outputs) {
    // Folders are resolved once each: a run of many inputs has many outputs in a few folders.
    std::map<std::string, fs::path> folders;
    const auto resolved = [&folders](const std::string& output) {
        std::error_code error;
        struct stat info {};
        if (lstat(output.c_str(), &info) == 0 && S_ISLNK(info.st_mode)) {
            const fs::path whole = fs::weakly_canonical(fs::absolute(output, error), error);
            return error ? fs::path(output).lexically_normal() : whole;
        }
        const fs::path path = fs::path(output).lexically_normal();
        const std::string parent = path.parent_path().string();
        auto found = folders.find(parent);
        if (found == folders.end()) {
            fs::path folder = fs::weakly_canonical(fs::absolute(parent.empty() ? "." : parent, error), error);
            if (error) folder = fs::path(parent).lexically_normal();
            found = folders.emplace(parent, folder).first;
        }
        return found->second / path.filename();
    };
    std::map<fs::path, const std::string*> names;
    std::map<std::pair<dev_t, ino_t>, const std::string*> files;
    for (const std::string& output : outputs) {
        if (output == "-") continue;
        const std::string* earlier = nullptr;
        const auto [at, fresh] = names.emplace(resolved(output), &output);
        if (!fresh) earlier = at->second;
        struct stat info {};
        if (!earlier && stat(output.c_str(), &info) == 0 && !S_ISCHR(info.st_mode) &&
            !S_ISFIFO(info.st_mode)) {
            const auto [file, fresh_file] = files.emplace(std::pair(info.st_dev, info.st_ino), &output);
            if (!fresh_file) earlier = file->second;
        }
        if (earlier) {
            throw UsageError("the outputs " + *earlier + " and " + output +
                             " are the same file; one would replace the other");
        }
    }
}

}  // namespace kova::tool
