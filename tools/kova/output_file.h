// Output files written whole or not at all, without harm to what the output name points at.
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kova::tool {

// One output being written; "-" is standard output. Where the bytes go depends on what the path
// names when the output is opened:
// - nothing, or a regular file with one link: a temporary file beside it (beside the final
//   target of a symbolic link, which stays a link), renamed into place by Commit. An existing
//   file keeps its permissions and, where the process may set it, its owner and group;
// - a regular file with several names, or one whose folder takes no new files: the file itself,
//   rewritten at Commit from bytes held until then in a nameless file of the temporary folder
//   (in memory where there is none). The new length is reserved first, so that a full disk
//   leaves the old contents; they are kept aside and put back should the rewrite fail part way;
//   the handled signals wait until the rewrite is done;
// - a device, a FIFO, standard output, or a name of one of the process's descriptors
//   (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N): the bytes are written through that
//   descriptor as they come, never renamed over it.
// Temporary files are named .kova-PID-XXXXXX beside their target; a run removes those in its
// output folders that a killed run of the same user left.
// An existing file the process may not write is refused ("Permission denied") at once. An output
// destroyed before Commit leaves nothing behind but what a write-through already delivered.
class OutputFile {
public:
    // Opens the output; throws ToolError naming the path and the reason.
    explicit OutputFile(const std::string& path);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Appends bytes. Never throws: the first failure is kept, later bytes are dropped, and Commit
    // reports it.
    void Write(const void* data, std::size_t size);

    // Puts the whole output in place; throws ToolError naming the path and the first failure.
    void Commit();

    // False once a write has failed.
    bool ok() const { return error_ == 0; }

private:
    enum class Mode { Through, Temporary, InPlace };

    void Flush();
    void Rewrite();
    void Fail(int error);
    [[noreturn]] void Throw(int error) const;
    void OpenTemporary(const std::string& target, const struct stat* existing);

    std::string path_;            // as the user gave it, for messages
    std::string target_;          // what Commit renames the temporary file to
    int slot_ = -1;               // the temporary file's entry in the removal list
    Mode mode_ = Mode::Through;
    int fd_ = -1;
    int spool_ = -1;              // the in-place output's spool, -1 when it is held in pending_
    off_t spooled_ = 0;           // bytes in the spool
    bool readable_ = false;       // an in-place file opened for reading too: its old contents can be kept
    int error_ = 0;
    bool committed_ = false;
    bool standard_output_ = false;
    std::vector<uint8_t> pending_;
};

// Writes bytes as one OutputFile. Throws ToolError naming the path and the reason.
void WriteOutputFile(const std::string& path, std::string_view bytes);
void WriteOutputFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Opens /dev/null on any of descriptors 0, 1 and 2 that is closed, so that no file the process
// opens later takes one of them and receives what is meant for a standard stream.
void OpenStandardDescriptors();

// Sets up output writing for the whole process: reads the file permissions, has SIGINT, SIGTERM,
// SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM and SIGPROF remove every temporary file
// before the process ends, and ignores SIGXFSZ so that a size limit fails the write (EFBIG). Call it on the main
// thread before starting threads that write outputs; WriteOutputFile calls it too.
void PrepareOutputFiles();

// Throws UsageError naming both when an output names the same file (the same device and inode,
// whatever the spelling or link) as an input. Names that do not exist yet never match.
void RefuseOutputOverInput(const std::vector<std::string>& inputs,
                           const std::vector<std::string>& outputs);

// Throws UsageError naming both when two outputs of one run name the same file (the same path
// once links and spellings are resolved, or the same device and inode).
void RefuseRepeatedOutputs(const std::vector<std::string>& outputs);

}  // namespace kova::tool
