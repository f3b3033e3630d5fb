// What every kova command does to the file its output names: regular files are replaced whole,
// and nothing else the name points at (a link, a device, a FIFO, another name of the file, an
// input) is harmed.
#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "support/example_drawings.h"
#include "support/run_command.h"

namespace kova {
namespace {

namespace fs = std::filesystem;
using test::Names;
using test::ReadWholeFile;
using test::RunCommand;
using test::TempDir;

// An existing file is truncated and keeps its inode, permissions and other names. The temporary
// stream closes at the end of the statement, so the bytes can be read as soon as this returns.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Input files every command can read, in a folder every user can read.
struct Inputs {
    Inputs() {
        // The ownership test runs kova as nobody, who needs to enter this folder and read these
        // files whatever modes they were created with.
        fs::permissions(dir.path(), fs::perms(0755));
        const std::vector<uint8_t> timed_bytes = test::TimedStrokeAndCircle();
        WriteFile(still, std::string(test::kStrokeAndCircle.begin(), test::kStrokeAndCircle.end()));
        WriteFile(timed, std::string(timed_bytes.begin(), timed_bytes.end()));
        WriteFile(text, "header colour_mode=3\nStroke points=(2, 5) (9, 5)\n");
        for (const std::string& path : {still, timed, text}) fs::permissions(path, fs::perms(0644));
    }
    // Must stay the first member: members are initialised in the order they are declared, and the
    // three paths below are built from it before the constructor's body writes the files.
    TempDir dir;
    std::string still = (dir / "still.kva").string();
    std::string timed = (dir / "timed.kva").string();
    std::string text = (dir / "still.kvt").string();
};

// A command line that writes one output.
struct Command {
    std::string name;
    // Builds the arguments after the program's name, with the given output in the place this
    // command expects it.
    std::function<std::vector<std::string>(const Inputs&, const std::string& output)> args;
};

// The tests below loop over this table, so a command added here is run against all their targets.
// The render entries name their format because targets such as "out" or "fifo" have no extension
// to tell it.
const std::vector<Command>& Commands() {
    static const std::vector<Command> commands{
        {"compile", [](const Inputs& in, const std::string& out) {
             return std::vector<std::string>{"compile", in.text, "-o", out};
         }},
        {"decompile", [](const Inputs& in, const std::string& out) {
             return std::vector<std::string>{"decompile", in.still, "-o", out};
         }},
        {"render png", [](const Inputs& in, const std::string& out) {
             return std::vector<std::string>{"render", in.still, "-o", out, "--format", "png"};
         }},
        {"render gif", [](const Inputs& in, const std::string& out) {
             return std::vector<std::string>{"render", in.timed, "-o", out, "--format", "gif"};
         }},
        {"render json", [](const Inputs& in, const std::string& out) {
             return std::vector<std::string>{"render", in.still, "-o", out, "--format", "json"};
         }},
        {"sheet", [](const Inputs& in, const std::string& out) {
             return std::vector<std::string>{"sheet", in.timed, "-o", out};
         }},
    };
    return commands;
}

// What the command writes into a new file in a fresh folder: every other target must receive
// exactly these bytes.
std::string Expected(const Inputs& in, const Command& c) {
    // The reference comes from kova itself, so comparisons with it show that the target made no
    // difference, not that the content is right. A failure is recorded with EXPECT because ASSERT
    // cannot be used in a function that returns a value.
    TempDir dir;
    const std::string out = (dir / "new").string();
    const auto r = RunCommand(KOVA_BINARY, c.args(in, out));
    EXPECT_EQ(r.exit_code, 0) << c.name << ": " << r.err;
    return ReadWholeFile(out);
}

// Looks at the name itself without following a link, so a link or device replaced by a regular
// file shows in the mode. If the call fails, the failure is recorded and a zeroed struct is
// returned.
struct stat Lstat(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info;
}

// Returns the text stored in the link, unresolved, so a relative link rewritten as an absolute one
// is noticed too. If the path is not a link, the failure is recorded and the result is empty.
std::string LinkText(const fs::path& path) {
    std::error_code error;
    const fs::path target = fs::read_symlink(path, error);
    EXPECT_FALSE(error) << path << " is no longer a symbolic link";
    return target.string();
}

// One kind of output target: how it is made, and what must hold after the command wrote it.
struct Target {
    std::string kind;
    std::function<std::string(const fs::path& folder)> make;   // returns the -o argument
    // Runs after a successful command; expected holds the bytes from Expected.
    std::function<void(const fs::path& folder, const std::string& expected)> check;
    // Paths relative to the folder, including those in subfolders, such as "sub/real". A temporary
    // file left behind would make the set differ.
    std::set<std::string> names;                                // the folder's names afterwards
};

// 255 bytes is the usual limit for one name on Linux, so a temporary name made by lengthening this
// one could not be created.
const std::string kLongName(255, 'n');

std::vector<Target> Targets() {
    return {
        {"a new file",
         [](const fs::path& f) { return (f / "out").string(); },
         [](const fs::path& f, const std::string& expected) {
             EXPECT_EQ(ReadWholeFile(f / "out"), expected);
             // The usual permissions under the umask of 022 the test sets.
             EXPECT_EQ(Lstat(f / "out").st_mode & 07777, 0644u);
         },
         {"out"}},
        {"an existing file keeps its permissions",
         [](const fs::path& f) {
             // Mode 0604 is one that a new file would not get by itself: under the umask of 022 it
             // would have 0644. The check therefore fails if the old mode is lost.
             WriteFile(f / "out", "old");
             chmod((f / "out").c_str(), 0604);
             return (f / "out").string();
         },
         [](const fs::path& f, const std::string& expected) {
             EXPECT_EQ(ReadWholeFile(f / "out"), expected);
             EXPECT_EQ(Lstat(f / "out").st_mode & 07777, 0604u);
         },
         {"out"}},
        {"a symbolic link stays a link to the file it names",
         [](const fs::path& f) {
             WriteFile(f / "real", "old");
             fs::create_symlink("real", f / "link");
             return (f / "link").string();
         },
         [](const fs::path& f, const std::string& expected) {
             EXPECT_EQ(LinkText(f / "link"), "real");
             EXPECT_EQ(ReadWholeFile(f / "real"), expected);
         },
         {"link", "real"}},
        {"a link to nothing yet makes the file it names",
         [](const fs::path& f) {
             fs::create_directory(f / "sub");
             // The link's text counts from the folder that holds the link, not from the working
             // directory of kova. The file it names does not exist yet, though its folder does.
             fs::create_symlink("sub/real", f / "link");
             return (f / "link").string();
         },
         [](const fs::path& f, const std::string& expected) {
             EXPECT_EQ(LinkText(f / "link"), "sub/real");
             EXPECT_EQ(ReadWholeFile(f / "sub/real"), expected);
         },
         {"link", "sub", "sub/real"}},
        {"a chain of relative links across folders",
         [](const fs::path& f) {
             fs::create_directory(f / "b");
             fs::create_directory(f / "d");
             WriteFile(f / "d/e", "old");
             // Each link is resolved from its own folder: a leads to b/c, and "../d/e" read from b
             // leads to d/e. Read from the top folder, the same text would point outside it.
             fs::create_symlink("../d/e", f / "b/c");
             fs::create_symlink("b/c", f / "a");
             return (f / "a").string();
         },
         [](const fs::path& f, const std::string& expected) {
             EXPECT_EQ(LinkText(f / "a"), "b/c");
             EXPECT_EQ(LinkText(f / "b/c"), "../d/e");
             EXPECT_EQ(ReadWholeFile(f / "d/e"), expected);
         },
         {"a", "b", "b/c", "d", "d/e"}},
        {"a file with two names keeps both",
         [](const fs::path& f) {
             // The old content is over 600 bytes, so a rewrite in place that failed to cut the
             // file to its new length would leave old bytes at the end of a shorter output.
             WriteFile(f / "one", "old bytes, longer than some outputs are: " + std::string(600, 'x'));
             fs::create_hard_link(f / "one", f / "two");
             return (f / "one").string();
         },
         [](const fs::path& f, const std::string& expected) {
             // Moving a new file over "one" would give it another inode and leave "two" with the
             // old bytes. The same inode, a link count of 2 and the new bytes under the other name
             // rule that out.
             EXPECT_EQ(Lstat(f / "one").st_ino, Lstat(f / "two").st_ino);
             EXPECT_EQ(Lstat(f / "one").st_nlink, 2u);
             EXPECT_EQ(ReadWholeFile(f / "two"), expected);
         },
         {"one", "two"}},
        {"a new file name of 255 bytes",
         [](const fs::path& f) { return (f / kLongName).string(); },
         [](const fs::path& f, const std::string& expected) {
             EXPECT_EQ(ReadWholeFile(f / kLongName), expected);
         },
         {kLongName}},
        {"an existing file name of 255 bytes",
         [](const fs::path& f) {
             WriteFile(f / kLongName, "old");
             return (f / kLongName).string();
         },
         [](const fs::path& f, const std::string& expected) {
             EXPECT_EQ(ReadWholeFile(f / kLongName), expected);
         },
         {kLongName}},
    };
}

TEST(KovaOutput, EveryCommandWritesEveryKindOfTargetAndLeavesNothingElse) {
    // The umask belongs to the process and is inherited by the commands it starts. A new file
    // asked for with mode 0666 then gets 0644, as the first target expects.
    umask(022);
    const Inputs in;
    for (const Command& c : Commands()) {
        const std::string expected = Expected(in, c);
        // Without this check, a command that wrote nothing could match targets that are empty as
        // well.
        ASSERT_FALSE(expected.empty()) << c.name;
        for (const Target& t : Targets()) {
            SCOPED_TRACE(c.name + ", " + t.kind);
            // A fresh folder for each pair of command and target keeps the list of names exact.
            TempDir dir;
            const std::string out = t.make(dir.path());
            const auto r = RunCommand(KOVA_BINARY, c.args(in, out));
            ASSERT_EQ(r.exit_code, 0) << r.err;
            t.check(dir.path(), expected);
            EXPECT_EQ(Names(dir.path()), t.names);
        }
    }
}

TEST(KovaOutput, AFifoIsWrittenThroughAndStaysAFifo) {
    const Inputs in;
    for (const Command& c : Commands()) {
        SCOPED_TRACE(c.name);
        const std::string expected = Expected(in, c);
        TempDir dir;
        const fs::path fifo = dir / "fifo";
        // Opening a FIFO for reading or for writing normally waits for the other end. The reader
        // therefore needs a thread of its own, started before kova runs; a deferred read would not
        // begin until get().
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        // The reader waits for the writer to open the FIFO, then reads to the end.
        std::future<std::string> read = std::async(std::launch::async, [&] { return ReadWholeFile(fifo); });
        const auto r = RunCommand(KOVA_BINARY, c.args(in, fifo.string()));
        EXPECT_EQ(r.exit_code, 0) << r.err;
        // Should kova not have opened the FIFO, a writer of our own ends the reader's wait.
        const int unblock = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        // With O_NONBLOCK the open fails when nobody is reading, the usual case once kova has
        // written and the reader has finished, and there is nothing to close. This must come
        // before get(), which waits for the reader.
        if (unblock >= 0) close(unblock);
        EXPECT_EQ(read.get(), expected);
        EXPECT_TRUE(S_ISFIFO(Lstat(fifo).st_mode));
        EXPECT_EQ(Names(dir.path()), std::set<std::string>{"fifo"});
    }
}

TEST(KovaOutput, OutputOntoACharacterDeviceLeavesTheDevice) {
    if (geteuid() != 0) GTEST_SKIP() << "making a device needs root";
    const Inputs in;
    for (const Command& c : Commands()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // A device like the system's null device (major 1, minor 3), made for the test.
        const fs::path device = dir / "null";
        // The device is made in the test's own folder, so the system's null device is not at risk
        // if a command replaces its output.
        ASSERT_EQ(mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0)
            << "making a device needs root: " << std::strerror(errno);
        const auto r = RunCommand(KOVA_BINARY, c.args(in, device.string()));
        EXPECT_EQ(r.exit_code, 0) << r.err;
        const struct stat info = Lstat(device);
        EXPECT_TRUE(S_ISCHR(info.st_mode));
        // The type and the device numbers together show that the node is still the same kind of
        // device and was not swapped for a regular file or another device.
        EXPECT_EQ(info.st_rdev, makedev(1, 3));
        EXPECT_EQ(Names(dir.path()), std::set<std::string>{"null"});
    }
}

TEST(KovaOutput, FailuresToWriteAreNamedAndLeaveNothing) {
    const Inputs in;
    struct Case {
        std::string target;   // below a fresh folder, or absolute
        std::string reason;
        int exit_code;
    };
    // Writes to /dev/full fail as on a full disk, the folder "missing" is not created, and 256
    // bytes is one more than a file name may have.
    const Case cases[] = {
        {"/dev/full", "No space left on device", 1},
        {"missing/out", "No such file or directory", 1},
        {std::string(256, 'n'), "File name too long", 1},
    };
    for (const Command& c : Commands()) {
        for (const Case& k : cases) {
            SCOPED_TRACE(c.name + " -o " + k.target.substr(0, 20));
            TempDir dir;
            // An absolute target is used as it is; the others are placed in the fresh folder,
            // which must still be empty afterwards.
            const std::string out = k.target[0] == '/' ? k.target : (dir / k.target).string();
            const auto r = RunCommand(KOVA_BINARY, c.args(in, out));
            EXPECT_EQ(r.exit_code, k.exit_code) << r.err;
            EXPECT_NE(r.err.find(out + ": " + k.reason), std::string::npos) << r.err;
            EXPECT_TRUE(Names(dir.path()).empty());
        }
    }
}

TEST(KovaOutput, AnOutputThatIsAnInputIsRefusedNamingBoth) {
    const Inputs in;
    TempDir dir;
    // The same input gets a symbolic link and a hard link in another folder, so comparing path
    // texts would not reveal that input and output are one file.
    fs::create_symlink(in.still, dir / "still-link.kva");
    fs::create_hard_link(in.still, dir / "still-hard.kva");
    fs::create_symlink(in.text, dir / "text-link.kvt");
    const std::string still_bytes = ReadWholeFile(in.still);
    const std::string text_bytes = ReadWholeFile(in.text);
    // The extra "." makes a different text for the same path.
    const std::string other_spelling = (in.dir / "." / "still.kva").string();
    struct Case {
        std::vector<std::string> args;
        // The message must use the spelling from the command line, not a resolved path.
        std::string input, output;   // as the message must name them
    };
    const std::string link = (dir / "still-link.kva").string();
    const std::string hard = (dir / "still-hard.kva").string();
    const std::string text_link = (dir / "text-link.kvt").string();
    // A drawing named like a frame file of the other input's --frames output.
    fs::create_directory(dir / "frames");
    // With --frames the output names are made from the input names: still.kva would write
    // still-00.png, which is also the second input here. The clash has to be found although no
    // argument names that file as an output.
    const std::string frame = (dir / "frames" / "still-00.png").string();
    fs::copy_file(in.still, frame);
    const std::string frame_bytes = ReadWholeFile(frame);
    const Case cases[] = {
        {{"compile", in.text, "-o", in.text}, in.text, in.text},
        {{"compile", in.text, "-o", text_link}, in.text, text_link},
        {{"decompile", in.still, "-o", in.still}, in.still, in.still},
        {{"decompile", in.still, "-o", hard}, in.still, hard},
        {{"render", in.still, "-o", other_spelling, "--format", "png"}, in.still, other_spelling},
        {{"render", link, "-o", in.still, "--format", "json"}, link, in.still},
        {{"render", in.still, "-o", hard, "--format", "gif"}, in.still, hard},
        {{"sheet", in.still, "-o", link}, in.still, link},
        {{"render", in.still, frame, "-o", (dir / "out").string(), "--frames",
          (dir / "frames").string()}, frame, frame},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1] + " -o " + c.output);
        const auto r = RunCommand(KOVA_BINARY, c.args);
        // Exit code 2 marks a refused command line, unlike the 1 of a failed write.
        EXPECT_EQ(r.exit_code, 2) << r.err;
        EXPECT_NE(r.err.find(c.input), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.output), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("same file"), std::string::npos) << r.err;
    }
    // The bytes saved before the loop show that no refused command touched its input, and the
    // missing "out" folder shows that the refusal came before any output was made.
    EXPECT_EQ(ReadWholeFile(in.still), still_bytes);
    EXPECT_EQ(ReadWholeFile(in.text), text_bytes);
    EXPECT_EQ(ReadWholeFile(frame), frame_bytes);
    EXPECT_FALSE(fs::exists(dir / "out"));
}

// The command line of kova as an unprivileged user when the test runs as root (as in CI), else
// as the user running the test, who is unprivileged already.
std::vector<std::string> AsNobody(std::vector<std::string> args) {
    // Without root the arguments come back without the program's name, ready for kova itself. As
    // root they become arguments of setpriv, which drops the extra groups too, so that root's
    // groups grant no access, and then starts kova.
    if (geteuid() != 0) return args;
    args.insert(args.begin(), {"--reuid=nobody", "--regid=nogroup", "--clear-groups", KOVA_BINARY});
    return args;
}

TEST(KovaOutput, ExistingFilesKeepTheirOwnerAndOnlyWritableOnesAreWritten) {
    if (geteuid() != 0) GTEST_SKIP() << "this test gives files to another user: it needs root";
    ASSERT_EQ(access("/usr/bin/setpriv", X_OK), 0) << "setpriv (util-linux) is needed";
    // These numbers must belong to the names nobody and nogroup that AsNobody passes to setpriv;
    // otherwise the files would be given to a user other than the one kova runs as.
    const uid_t nobody = 65534;
    const gid_t nogroup = 65534;
    const Inputs in;
    struct Case {
        std::string what;
        bool as_nobody;
        mode_t mode;         // of the existing output
        uid_t owner;
        // When false, the folder stays root's with mode 0755, so nobody can enter it but cannot
        // create or rename files there.
        bool folder_writable_by_nobody;
        int exit_code;
        bool written;
    };
    // The two refusals happen in a folder nobody can write to, where a new file could be moved
    // over the old one. Permission is thus decided by the file's own mode: 0644 on root's file
    // refuses nobody even there.
    const Case cases[] = {
        // Root may write what it does not own and what is read-only, as a direct write could.
        {"root, a read-only file of another user", false, 0440, nobody, true, 0, true},
        {"root, a group-writable file of another user", false, 0664, nobody, false, 0, true},
        {"nobody, its own read-only file", true, 0444, nobody, true, 1, false},
        {"nobody, a read-only file of root", true, 0644, 0, true, 1, false},
        // The folder takes no new file from nobody: the file itself is rewritten.
        {"nobody, a writable file of root in root's folder", true, 0666, 0, false, 0, true},
        {"nobody, its own file in its own folder", true, 0640, nobody, true, 0, true},
    };
    for (const Command& c : Commands()) {
        const std::string expected = Expected(in, c);
        for (const Case& k : cases) {
            SCOPED_TRACE(c.name + ", " + k.what);
            TempDir dir;
            fs::permissions(dir.path(), fs::perms(0755));
            const fs::path folder = dir / "folder";
            fs::create_directory(folder);
            fs::permissions(folder, fs::perms(0755));
            if (k.folder_writable_by_nobody) {
                // With mode 0755 the right to write belongs to the owner, so changing the owner is
                // enough to let nobody create files here.
                ASSERT_EQ(chown(folder.c_str(), nobody, nogroup), 0);
            }
            const fs::path out = folder / "out";
            WriteFile(out, "old");
            ASSERT_EQ(chown(out.c_str(), k.owner, nogroup), 0);
            ASSERT_EQ(chmod(out.c_str(), k.mode), 0);
            const std::vector<std::string> args = c.args(in, out.string());
            const auto r = k.as_nobody ? RunCommand("/usr/bin/setpriv", AsNobody(args))
                                       : RunCommand(KOVA_BINARY, args);
            EXPECT_EQ(r.exit_code, k.exit_code) << r.err;
            if (k.exit_code != 0) {
                EXPECT_NE(r.err.find(out.string() + ": Permission denied"), std::string::npos) << r.err;
            }
            // A refused write must leave the old content. Mode, owner and group are checked below
            // in both outcomes, since a replacement made by root would belong to root unless its
            // owner were set back.
            EXPECT_EQ(ReadWholeFile(out), k.written ? expected : "old");
            const struct stat info = Lstat(out);
            EXPECT_EQ(info.st_mode & 07777, k.mode);
            EXPECT_EQ(info.st_uid, k.owner);
            EXPECT_EQ(info.st_gid, nogroup);
            EXPECT_EQ(Names(folder), std::set<std::string>{"out"});
        }
    }
}

TEST(KovaOutput, StandardOutputWriteErrorsAreReported) {
    const Inputs in;
    // The first three commands write to standard output by default, the render commands because of
    // "-".
    const std::vector<std::vector<std::string>> commands{
        {"info", in.still},
        {"info", in.still, "--json"},
        {"decompile", in.still},
        {"render", in.still, "-o", "-"},
        {"render", in.still, "-o", "-", "--format", "png"},
        {"render", in.timed, "-o", "-", "--format", "gif"},
    };
    // A pipe whose reading end is closed, and the device that is always full.
    int pipe_ends[2];
    ASSERT_EQ(pipe(pipe_ends), 0);
    // With the reading end closed, a write to the pipe fails with EPIPE and raises SIGPIPE, which
    // by default would end the process.
    close(pipe_ends[0]);
    const int full = open("/dev/full", O_WRONLY);
    ASSERT_GE(full, 0);
    struct Case { int fd; std::string reason; };
    const Case cases[] = {{pipe_ends[1], "Broken pipe"}, {full, "No space left on device"}};
    for (const auto& args : commands) {
        for (const Case& k : cases) {
            SCOPED_TRACE(args[0] + " " + args.back() + ": " + k.reason);
            TempDir dir;
            const std::string err = (dir / "err").string();
            test::Child child(KOVA_BINARY, args, k.fd, err);
            const int status = child.Wait();
            // Ending by SIGPIPE would fail here: kova has to outlive the signal, report the error
            // and exit with 1.
            ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
            EXPECT_EQ(WEXITSTATUS(status), 1);
            EXPECT_EQ(ReadWholeFile(err), "kova: standard output: " + k.reason + "\n");
        }
    }
    // Both descriptors serve all the commands, so they stay open until the loops are done.
    close(pipe_ends[1]);
    close(full);
}

// Whether the file is a whole GIF of so many images: giflib reads all of them and the trailer.
bool WholeGif(const fs::path& path, int images) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif) return false;
    // A truncated file makes DGifSlurp fail. The count is read before the close, which frees the
    // structure.
    const bool whole = DGifSlurp(gif) == GIF_OK && gif->ImageCount == images;
    DGifCloseFile(gif, &error);
    return whole;
}

TEST(KovaOutput, AnInterruptedBatchLeavesOnlyWholeOutputs) {
    const Inputs in;
    TempDir dir;
    std::vector<std::string> args{"render"};
    // With 4 jobs at a time, 96 inputs leave most of the batch still to do when the first output
    // appears.
    constexpr int kInputs = 96;
    for (int i = 0; i < kInputs; ++i) {
        const fs::path input = dir / ("d" + std::to_string(i) + ".kva");
        fs::copy_file(in.timed, input);
        args.push_back(input.string());
    }
    const fs::path out = dir / "out";
    // Large GIFs written as they are encoded: every job holds its temporary file a while.
    args.insert(args.end(), {"-o", out.string(), "--format", "gif", "--size", "320x240",
                             "--fps", "30", "--scale", "8", "--jobs", "4"});
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        // Outputs of the first signal's run would otherwise be taken for the start of the second.
        fs::remove_all(out);
        const int null = open("/dev/null", O_WRONLY);
        test::Child child(KOVA_BINARY, args, null, (dir / "err").string());
        close(null);
        // Once the first output is whole, the other jobs are under way.
        bool started = false;
        // Polls about once a millisecond, up to 60000 times, which allows a minute or somewhat
        // more.
        for (int wait = 0; wait < 60000 && !started; ++wait) {
            std::error_code ignored;
            // The folder may not exist yet; with the error code the iterator is then simply empty
            // and does not throw.
            for (const auto& entry : fs::directory_iterator(out, ignored)) {
                started = started || entry.path().extension() == ".gif";
            }
            if (!started) usleep(1000);
        }
        ASSERT_TRUE(started) << ReadWholeFile(dir / "err");
        kill(child.pid(), signal);
        const int status = child.Wait();
        // The process must end by the signal itself, so that its parent can tell an interruption
        // from an ordinary failure. Waiting for it first also means the folder no longer changes
        // when it is listed.
        ASSERT_TRUE(WIFSIGNALED(status)) << "the batch ended before the signal";
        EXPECT_EQ(WTERMSIG(status), signal);
        const std::set<std::string> names = Names(out);
        // Fewer names than inputs confirms that the batch was really cut short.
        EXPECT_LT(names.size(), static_cast<std::size_t>(kInputs));
        for (const std::string& name : names) {
            // A temporary file left under another extension fails here, and a partly written one
            // under its final name fails in WholeGif.
            EXPECT_EQ(fs::path(name).extension(), ".gif") << name;
            // 60 frames at 30 a second.
            EXPECT_TRUE(WholeGif(out / name, 60)) << name;
        }
    }
}

}  // namespace
}  // namespace kova
