// Faults of kova's file handling that lost or misplaced data with exit code 0: each case builds
// the situation a user met and checks what is left on disk and what was said.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "support/example_drawings.h"
#include "support/run_command.h"

namespace kova {
namespace {

namespace fs = std::filesystem;
using test::Names;
using test::Quoted;
using test::ReadWholeFile;
using test::RunCommand;
using test::TempDir;

// The temporary stream is destroyed at the end of the statement, which flushes and closes it, so a
// command started next reads the whole file. An existing file is truncated and refilled rather
// than replaced, so its other hard links show the new bytes too.
void WriteFile(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string Bytes(const std::vector<uint8_t>& v) { return std::string(v.begin(), v.end()); }

// A shell command line with kova in it, for redirections the test cannot make otherwise.
test::CommandResult Shell(const std::string& script) {
    // RunCommand quotes the script into a single word and adds its own redirections outside it.
    // Redirections written in the script are made by this inner shell and win, so with ">> log" in
    // the script the result's out stays empty.
    return RunCommand("/bin/sh", {"-c", script});
}

// Quoted already, for pasting into Shell scripts. RunCommand quotes its program itself, so calls
// to it take KOVA_BINARY as it is.
const std::string kKova = Quoted(KOVA_BINARY);

// A square turning through every frame: each frame changes most of the screen, so its GIF and JSON
// outputs are large.
constexpr const char* kTurningSquare =
    "header colour_mode=3\n"
    "  axis_x.grid_bits_code=1 axis_y.grid_bits_code=1\n"
    "  has_width_class=1 has_fill_flag=1\n"
    "Animation rotating=1\n"
    "Shape shape_type=Square x=15 y=15 side=31 colour=60 width_class=3\n";

// Input files shared by the cases, built once with kova itself. Cases get it as const and copy an
// input into their own folder when they need it under another name or many times. A failed compile
// of the square is recorded here but does not stop the cases that follow.
struct Fixture {
    Fixture() {
        WriteFile(still, Bytes(test::kStrokeAndCircle));
        WriteFile(timed, Bytes(test::TimedStrokeAndCircle()));
        WriteFile(text, "header colour_mode=3\nStroke points=(2, 5) (9, 5)\n");
        WriteFile(dir / "square.kvt", kTurningSquare);
        const auto r = RunCommand(KOVA_BINARY, {"compile", (dir / "square.kvt").string(), "-o", square});
        EXPECT_EQ(r.exit_code, 0) << r.err;
    }
    // Declared before the paths because their initialisers use it. All members are ready before
    // the constructor's body writes the files, and the folder goes away with the fixture.
    TempDir dir;
    std::string still = (dir / "still.kva").string();
    std::string timed = (dir / "timed.kva").string();
    std::string text = (dir / "still.kvt").string();
    std::string square = (dir / "square.kva").string();
};

// What a command writes to a new file: the bytes every other target must receive.
std::string Output(const std::vector<std::string>& args, const std::string& out) {
    // The output path must not exist yet if the result is to stand for a new file. A failed run is
    // recorded as a test failure and the function still returns; a missing output then reads as an
    // empty string.
    std::vector<std::string> full = args;
    full.insert(full.end(), {"-o", out});
    const auto r = RunCommand(KOVA_BINARY, full);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return ReadWholeFile(out);
}

// Peak resident size of one run of kova in bytes, as /usr/bin/time measures it: a child spawned by
// the test itself would count the test's own peak as its floor.
long PeakBytes(const std::vector<std::string>& args, const TempDir& dir) {
    // The figure goes to a file in the caller's folder, so a case that lists the folder's names
    // after this call would find "peak" among them. A second call overwrites it.
    const std::string peak = (dir / "peak").string();
    // A sanitizer build keeps freed memory aside for a while; kept small, the peak is kova's own.
    std::vector<std::string> timed{"ASAN_OPTIONS=quarantine_size_mb=1:thread_local_quarantine_size_kb=64",
                                   "/usr/bin/time", "-f", "%M", "-o", peak, KOVA_BINARY};
    // The environment setting needs env in front: RunCommand quotes every word, and a shell does
    // not take a quoted NAME=value word as an assignment.
    timed.insert(timed.end(), args.begin(), args.end());
    const auto r = RunCommand("/usr/bin/env", timed);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    // %M is in kilobytes: "51200" becomes "051200", read in base 10 as 51200, and 51200 * 1024
    // gives 52,428,800 bytes. The leading 0 makes an empty file give 0 instead of an exception
    // from stol; the failed run itself is reported by the exit code check above.
    return std::stol("0" + ReadWholeFile(peak)) * 1024L;
}

// A process id that no process has: a child that has ended and been reaped.
pid_t EndedPid() {
    const pid_t pid = fork();
    // _exit leaves the copied process without running the test program's exit handlers or flushing
    // its copied output buffers a second time.
    if (pid == 0) _exit(0);
    // Reaping is what frees the id. Until then the ended child is a zombie, and a probe such as
    // kill(pid, 0) would still find it.
    waitpid(pid, nullptr, 0);
    return pid;
}

// Moves both the access and the modification time the given number of seconds into the past. A
// symbolic link is changed itself, not its target.
void SetAge(const fs::path& path, time_t seconds) {
    const timespec then{time(nullptr) - seconds, 0};
    const timespec times[2] = {then, then};
    utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Looks through all levels below the folder for a file name that starts with ".kova-"; rfind with
// position 0 can match only at the start. The folder must exist, since the directory walk throws
// otherwise.
bool HasTemporary(const fs::path& folder) {
    for (const std::string& name : Names(folder)) {
        if (fs::path(name).filename().string().rfind(".kova-", 0) == 0) return true;
    }
    return false;
}

// One situation: the text shown with its failures, and the steps to run on the shared inputs. An
// ASSERT inside run returns from that function alone, so later cases still run.
struct Case {
    std::string what;
    std::function<void(const Fixture&)> run;
};

const Case kCases[] = {
    {"a stream name writes through the stream: a log opened for appending keeps its lines",
     [](const Fixture& in) {
         TempDir dir;
         // The expected text comes from a run that writes an ordinary new file, so the loop below
         // compares only the way of writing, not the content.
         const std::string expected = Output({"decompile", in.still}, (dir / "new").string());
         for (const std::string name : {"/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
             SCOPED_TRACE(name);
             const fs::path log = dir / "log.txt";
             WriteFile(log, "earlier line\n");
             // The shell opens the log for appending and hands it over as standard output. Opening
             // the name afresh with truncation, or renaming a finished file over it, would lose
             // the earlier line.
             const auto r = Shell(kKova + " decompile " + Quoted(in.still) + " -o " + name +
                                  " >> " + Quoted(log.string()));
             EXPECT_EQ(r.exit_code, 0) << r.err;
             EXPECT_EQ(ReadWholeFile(log), "earlier line\n" + expected);
         }
         // Standard error as the output: the log of errors keeps its lines too.
         const fs::path log = dir / "err.txt";
         WriteFile(log, "earlier line\n");
         const auto r = Shell(kKova + " decompile " + Quoted(in.still) + " -o /dev/stderr 2>> " +
                              Quoted(log.string()));
         EXPECT_EQ(r.exit_code, 0) << r.err;
         EXPECT_EQ(ReadWholeFile(log), "earlier line\n" + expected);
         // The exact set of names also shows that no temporary file stayed behind. "new" is the
         // reference output made at the start.
         EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"err.txt", "log.txt", "new"}));
     }},
    {"an in-place rewrite over a size limit leaves both names with their old contents",
     [](const Fixture& in) {
         TempDir dir;
         const std::string old = "old contents of a file with two names\n";
         WriteFile(dir / "one", old);
         // Two names for one file rule out the usual way of writing a temporary file and renaming
         // it over the target: "one" would get the new contents while "two" kept the old. The file
         // has to be rewritten in place, which puts its old contents at risk.
         fs::create_hard_link(dir / "one", dir / "two");
         // The JSON is about 26 KB; a file size limit of 8 KB stands for a disk that fills after
         // 8 KB: the write fails part way (EFBIG, with SIGXFSZ ignored).
         const auto r = Shell("prlimit --fsize=8192 " + kKova + " render " + Quoted(in.still) +
                              " -o " + Quoted((dir / "one").string()) + " --format json");
         EXPECT_EQ(r.exit_code, 1) << r.err;
         EXPECT_NE(r.err.find((dir / "one").string() + ": File too large"), std::string::npos) << r.err;
         EXPECT_EQ(ReadWholeFile(dir / "one"), old);
         EXPECT_EQ(ReadWholeFile(dir / "two"), old);
         EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"one", "two"}));
     }},
    {"an in-place rewrite whose write fails part way puts the old contents back under both names",
     [](const Fixture& in) {
         TempDir dir;
         const std::string old = "old contents of a file with two names\n";
         WriteFile(dir / "one", old);
         fs::create_hard_link(dir / "one", dir / "two");
         // The first pwrite keeps the old contents aside; the second, the first of the new
         // output over the file, fails.
         const auto r = Shell("LD_PRELOAD=" + Quoted(KOVA_FAIL_PWRITE_SHIM) + " KOVA_FAIL_PWRITE=2 " + kKova +
                              " render " + Quoted(in.still) + " -o " + Quoted((dir / "one").string()) +
                              " --format json");
         EXPECT_EQ(r.exit_code, 1) << r.err;
         EXPECT_NE(r.err.find((dir / "one").string() + ": Input/output error; the file keeps its old contents"),
                   std::string::npos) << r.err;
         // Reading both names shows that the contents were restored in the same file, not in a new
         // one put under "one".
         EXPECT_EQ(ReadWholeFile(dir / "one"), old);
         EXPECT_EQ(ReadWholeFile(dir / "two"), old);
         // Should putting them back fail too, the message says the file is damaged.
         const auto damaged = Shell("LD_PRELOAD=" + Quoted(KOVA_FAIL_PWRITE_SHIM) + " KOVA_FAIL_PWRITE=2,3 " + kKova +
                                    " render " + Quoted(in.still) + " -o " + Quoted((dir / "one").string()) +
                                    " --format json");
         // With calls 2 and 3 failing, the new output stops at its first write and the write that
         // restores the old contents fails as well. The contents are therefore not compared after
         // this run, only the message and the names.
         EXPECT_EQ(damaged.exit_code, 1) << damaged.err;
         EXPECT_NE(damaged.err.find((dir / "one").string() + ": Input/output error; the file is damaged"),
                   std::string::npos) << damaged.err;
         EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"one", "two"}));
     }},
    {"a file size limit on a new file is reported and leaves no temporary file",
     [](const Fixture& in) {
         TempDir dir;
         const auto r = Shell("prlimit --fsize=8192 " + kKova + " render " + Quoted(in.still) +
                              " -o " + Quoted((dir / "new.json").string()));
         EXPECT_EQ(r.exit_code, 1) << r.err;
         EXPECT_NE(r.err.find("File too large"), std::string::npos) << r.err;
         // Neither the target nor a temporary file may remain: a part of the JSON under the final
         // name would look like a finished output.
         EXPECT_TRUE(Names(dir.path()).empty());
     }},
    {"with standard error closed, the messages of failed inputs go nowhere, not into an output",
     [](const Fixture& in) {
         TempDir dir;
         // One large GIF written while the other job reports thousands of missing inputs.
         fs::copy_file(in.square, dir / "square.kva");
         // Changing into the folder keeps the input names short. The whole script is one argument,
         // which Linux limits to 128 KB; 4000 names of at most 14 characters with their space come
         // to about 56 KB.
         std::string script = "cd " + Quoted(dir.path().string()) + " && exec " + kKova + " render square.kva";
         for (int i = 0; i < 4000; ++i) script += " gone-" + std::to_string(i) + ".kva";
         // "2>&-" starts kova with descriptor 2 closed. The next file opened could then receive
         // number 2, and messages meant for standard error would land in it, here in the GIF being
         // written by the other job.
         script += " -o out --format gif --size 320x240 --scale 4 --jobs 2 2>&-";
         const auto r = Shell(script);
         EXPECT_EQ(r.exit_code, 1);
         const std::string gif = ReadWholeFile(dir / "out" / "square.gif");
         EXPECT_EQ(gif.substr(0, 6), "GIF89a");
         EXPECT_EQ(gif.find("kova:"), std::string::npos) << "a message went into the GIF";
         const std::string expected = Output({"render", in.square, "--format", "gif", "--size",
                                              "320x240", "--scale", "4"}, (dir / "alone.gif").string());
         // Compared inside EXPECT_TRUE so that a mismatch prints the two sizes instead of two
         // whole GIFs.
         EXPECT_TRUE(gif == expected) << gif.size() << " bytes, alone " << expected.size();
     }},
    {"two outputs of one run that are the same file are a usage error before anything is written",
     [](const Fixture& in) {
         TempDir dir;
         const std::string w = (dir / "w.kva").string();
         const std::string w01 = (dir / "w-01.kva").string();
         fs::copy_file(in.timed, w);
         fs::copy_file(in.still, w01);
         const std::string out = (dir / "out").string();
         // A command line and the file name its error message must mention.
         struct Line { std::vector<std::string> args; std::string named; };
         const Line lines[] = {
             // w's frame 1 and w-01's PNG are both out/w-01.png.
             {{"render", w, w01, "-o", out, "--frames", out}, "w-01.png"},
             // The main output is frame 0 of the frames.
             {{"render", in.timed, "-o", (dir / "fr" / "timed-00.png").string(), "--frames",
               (dir / "fr").string()}, "timed-00.png"},
             // The frames' folder is the output file.
             {{"render", in.timed, "-o", (dir / "c2.png").string(), "--frames",
               (dir / "c2.png").string()}, "c2.png"},
         };
         for (const Line& line : lines) {
             SCOPED_TRACE(line.named);
             const auto r = RunCommand(KOVA_BINARY, line.args);
             EXPECT_EQ(r.exit_code, 2) << r.err;
             EXPECT_NE(r.err.find(line.named), std::string::npos) << r.err;
             // The inputs are still alone in the folder, so none of out, fr and c2.png was
             // created. As nothing is ever written, the three lines can share one folder.
             EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"w.kva", "w-01.kva"}));
         }
     }},
    {"the catchable signals that end a run remove its temporary files",
     [](const Fixture& in) {
         TempDir dir;
         std::vector<std::string> args{"render"};
         // Forty-eight enlarged GIFs on four jobs keep the run busy long enough for the signal to
         // arrive while files are being written.
         for (int i = 0; i < 48; ++i) {
             const fs::path input = dir / ("d" + std::to_string(i) + ".kva");
             fs::copy_file(in.square, input);
             args.push_back(input.string());
         }
         const fs::path out = dir / "out";
         args.insert(args.end(), {"-o", out.string(), "--format", "gif", "--size", "320x240",
                                  "--scale", "8", "--jobs", "4"});
         for (const int signal : {SIGUSR1, SIGALRM, SIGQUIT}) {
             SCOPED_TRACE(strsignal(signal));
             // Clears the previous round's outputs, so that a temporary file seen below belongs to
             // this round's child.
             fs::remove_all(out);
             const int null = open("/dev/null", O_WRONLY);
             // Started without a shell, so the pid is kova's own: the signal reaches it directly
             // and the wait status shows how kova itself ended. If an ASSERT below returns early,
             // the destructor kills and reaps the child.
             test::Child child(KOVA_BINARY, args, null, (dir / "err").string());
             close(null);
             // Once a temporary file exists, the jobs are writing.
             bool writing = false;
             // Polls once a millisecond, at most 60000 times, so the wait is bounded at a little
             // over a minute.
             for (int wait = 0; wait < 60000 && !writing; ++wait) {
                 std::error_code ignored;
                 // The error_code form gives false while the folder does not exist yet, and the &&
                 // then keeps HasTemporary from walking a missing folder.
                 writing = fs::is_directory(out, ignored) && HasTemporary(out);
                 if (!writing) usleep(1000);
             }
             ASSERT_TRUE(writing) << ReadWholeFile(dir / "err");
             kill(child.pid(), signal);
             const int status = child.Wait();
             // The run must die of the signal even though it cleans up first. An ordinary exit,
             // with whatever code, fails here.
             ASSERT_TRUE(WIFSIGNALED(status)) << "the batch ended before the signal";
             EXPECT_EQ(WTERMSIG(status), signal);
             EXPECT_FALSE(HasTemporary(out));
         }
     }},
    {"a run removes the temporary files a killed run of the same user left, and no others",
     [](const Fixture& in) {
         TempDir dir;
         const pid_t ended = EndedPid();
         const std::string stale = ".kova-" + std::to_string(ended) + "-Ab12Cd";
         const std::string recent = ".kova-" + std::to_string(ended) + "-Ef34Gh";
         const std::string living = ".kova-" + std::to_string(getpid()) + "-Ij56Kl";
         const std::string other = ".kova-other-Mn78Op";
         // Four names that differ in one respect each: stale has an ended process and is old,
         // recent has an ended process but was just written, living carries this test's own
         // running process, and other has no process id in its name.
         for (const std::string& name : {stale, recent, living, other}) WriteFile(dir / name, "part");
         // Ten minutes old. recent is left out and keeps the time of its writing, so it must
         // survive on age alone.
         SetAge(dir / stale, 600);
         SetAge(dir / living, 600);
         SetAge(dir / other, 600);
         // An ordinary compile into the same folder sets off the removal; the old files have
         // nothing to do with its own output.
         const auto r = RunCommand(KOVA_BINARY, {"compile", in.text, "-o", (dir / "out.kva").string()});
         EXPECT_EQ(r.exit_code, 0) << r.err;
         EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"out.kva", recent, living, other}));
     }},
    {"sheet at scale 16 decodes frame 0 alone and streams its PNG",
     [](const Fixture& in) {
         TempDir dir;
         const std::string out = (dir / "sheet.png").string();
         // The enlarged sheet is over a gigabyte of pixels; one enlarged row is 60 KB.
         EXPECT_LT(PeakBytes({"sheet", in.square, "-o", out, "--scale", "16"}, dir), 64L << 20);
         // Byte 0 of a PNG signature is 0x89; the three letters follow it.
         EXPECT_EQ(ReadWholeFile(out).substr(1, 3), "PNG");
     }},
    {"render of many large JSON outputs at once holds a bounded number of them",
     [](const Fixture& in) {
         TempDir dir;
         std::vector<std::string> args{"render"};
         for (int i = 0; i < 64; ++i) {
             const fs::path input = dir / ("s" + std::to_string(i) + ".kva");
             fs::copy_file(in.square, input);
             args.push_back(input.string());
         }
         // 60 frames of 76,800 bytes and their 6 MB of JSON text each: 64 at once are about 1 GB.
         args.insert(args.end(), {"-o", (dir / "out").string(), "--format", "json", "--size",
                                  "320x240", "--fps", "30", "--jobs", "1024"});
         // With 1024 jobs allowed for 64 inputs, the job count holds nothing back. Staying under
         // 320 MB, against about 1 GB for all at once, needs a limit of kova's own.
         EXPECT_LT(PeakBytes(args, dir), 320L << 20);
         // The last input's output must be complete: a JSON text cut short would make parse throw,
         // which fails the case.
         const nlohmann::json j = nlohmann::json::parse(ReadWholeFile(dir / "out" / "s63.json"));
         EXPECT_EQ(j["frames"].size(), 60u);
     }},
    {"an in-place GIF is spooled to disk, not held in memory",
     [](const Fixture& in) {
         TempDir dir;
         WriteFile(dir / "one", "old");
         fs::create_hard_link(dir / "one", dir / "two");
         const std::vector<std::string> args{"render", in.square, "--format", "gif", "--size",
                                             "320x240", "--fps", "30", "--scale", "16"};
         std::vector<std::string> fresh = args;
         fresh.insert(fresh.end(), {"-o", (dir / "new.gif").string()});
         // The peak for a new file serves as the baseline, so the comparison does not depend on
         // how much memory this build uses for rendering.
         const long new_peak = PeakBytes(fresh, dir);
         std::vector<std::string> in_place = args;
         in_place.insert(in_place.end(), {"-o", (dir / "one").string()});
         const long in_place_peak = PeakBytes(in_place, dir);
         const std::string gif = ReadWholeFile(dir / "new.gif");
         // The margin below is half the GIF's size. With a small GIF it would disappear in the
         // ordinary variation between two runs.
         ASSERT_GT(gif.size(), 2u << 20) << "the GIF must be large for this test";
         // Read through the second name, which shows the new contents only if the file was
         // rewritten in place.
         EXPECT_TRUE(ReadWholeFile(dir / "two") == gif);
         // Holding the GIF would add its whole size to the peak.
         EXPECT_LT(in_place_peak, new_peak + static_cast<long>(gif.size()) / 2)
             << "a new file: " << new_peak << " bytes at the peak, in place: " << in_place_peak;
     }},
    {"a text with CR line ends compiles as with LF; an empty one is refused",
     [](const Fixture& in) {
         TempDir dir;
         const std::string lf = "header colour_mode=3\n# a comment\nStroke points=(2, 5) (9, 5)\n";
         std::string cr = lf;
         // The comment line in the text matters here: if CR did not end a line, the comment would
         // run on and swallow the Stroke.
         for (char& c : cr) if (c == '\n') c = '\r';
         std::string crlf;
         for (char c : lf) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
         WriteFile(dir / "lf.kvt", lf);
         WriteFile(dir / "cr.kvt", cr);
         WriteFile(dir / "crlf.kvt", crlf);
         const std::string expected = Output({"compile", (dir / "lf.kvt").string()}, (dir / "lf.kva").string());
         EXPECT_EQ(Output({"compile", (dir / "cr.kvt").string()}, (dir / "cr.kva").string()), expected);
         EXPECT_EQ(Output({"compile", (dir / "crlf.kvt").string()}, (dir / "crlf.kva").string()), expected);
         // No bytes at all, and a text with a comment but no statement, must both be refused
         // rather than compiled to a drawing.
         for (const std::string& empty : {std::string(), std::string("# only a comment\n")}) {
             WriteFile(dir / "empty.kvt", empty);
             const auto r = RunCommand(KOVA_BINARY, {"compile", (dir / "empty.kvt").string(), "-o",
                                                     (dir / "empty.kva").string()});
             EXPECT_EQ(r.exit_code, 1) << r.err;
             EXPECT_NE(r.err.find("no header and no element"), std::string::npos) << r.err;
             EXPECT_FALSE(fs::exists(dir / "empty.kva"));
         }
         (void)in;
     }},
    {"a rate outside 0 to 30 is refused",
     [](const Fixture& in) {
         // -1 and 31 are the nearest whole numbers outside the range. The exit code is 2, as for
         // other usage errors, not the 1 of a failed file.
         for (const std::string rate : {"-1", "-100", "31"}) {
             const auto r = RunCommand(KOVA_BINARY, {"render", in.timed, "-o", "-", "--fps", rate});
             EXPECT_EQ(r.exit_code, 2) << rate;
             EXPECT_NE(r.err.find("expected 0 to 30"), std::string::npos) << r.err;
         }
     }},
    {"info --json gives the bytes of a name that is not UTF-8",
     [](const Fixture& in) {
         TempDir dir;
         // 0xE9 followed by a space is an unfinished UTF-8 sequence, and 0xFF occurs nowhere in
         // UTF-8. The backslash checks that the escape character is itself escaped, so that the
         // name can be recovered exactly.
         const std::string name = (dir / "caf\xE9 \\ \xFF.kva").string();
         fs::copy_file(in.still, name);
         const auto r = RunCommand(KOVA_BINARY, {"info", name, "--json"});
         ASSERT_EQ(r.exit_code, 0) << r.err;
         const nlohmann::json j = nlohmann::json::parse(r.out);
         const std::string escaped = j.value("file_escaped", std::string());
         std::string bytes;
         for (std::size_t i = 0; i < escaped.size(); ++i) {
             // Undoes the escaping: the four characters \xE9 give the byte 233, with i moved on by
             // 3 here and by 1 in the loop. An escaped backslash fails this test because its next
             // character is a backslash, and the branch below takes both, so an x after the pair
             // stays a plain letter.
             if (escaped[i] == '\\' && escaped[i + 1] == 'x') {
                 bytes += static_cast<char>(std::stoi(escaped.substr(i + 2, 2), nullptr, 16));
                 i += 3;
             } else if (escaped[i] == '\\') {
                 bytes += escaped[++i];
             } else {
                 bytes += escaped[i];
             }
         }
         EXPECT_EQ(bytes, name);
         // A UTF-8 name needs no second form.
         const auto plain = RunCommand(KOVA_BINARY, {"info", in.still, "--json"});
         EXPECT_FALSE(nlohmann::json::parse(plain.out).contains("file_escaped"));
     }},
    {"--help and --version report a failed write",
     [](const Fixture&) {
         for (const std::string args : {"--help", "--version", "render --help"}) {
             SCOPED_TRACE(args);
             // Writes to /dev/full fail with "No space left on device". Buffered output may meet
             // that error only when it is flushed, so a program that did not check the flush would
             // exit with 0.
             const auto r = Shell(kKova + " " + args + " > /dev/full");
             EXPECT_EQ(r.exit_code, 1);
             // The whole of standard error is compared, so the failure must be reported exactly
             // once and with nothing else.
             EXPECT_EQ(r.err, "kova: standard output: No space left on device\n");
         }
     }},
    {"a name made too long from an input's name is named with the reason, and that input writes nothing",
     [](const Fixture& in) {
         TempDir dir;
         // 251 characters and ".kva" make 255, the longest file name Linux file systems usually
         // allow, so the input can exist. Adding "-00.png" gives 258 and ".json" gives 256, both
         // too long.
         const std::string stem(251, 's');
         const std::string input = (dir / (stem + ".kva")).string();
         fs::copy_file(in.timed, input);
         const std::string frames = (dir / "fr").string();
         const auto r = RunCommand(KOVA_BINARY, {"render", input, "-o", (dir / "out.png").string(),
                                                 "--frames", frames});
         EXPECT_EQ(r.exit_code, 1);
         EXPECT_NE(r.err.find(frames + "/" + stem + "-00.png: File name too long: the name made from " + input),
                   std::string::npos) << r.err;
         // out.png is itself a valid name, but it belongs to the same input as the frame that
         // cannot be named, so it must not appear either.
         EXPECT_FALSE(fs::exists(dir / "out.png"));
         // Into a folder: the JSON's name is 256 bytes, the other input is written.
         const auto many = RunCommand(KOVA_BINARY, {"render", input, in.still, "-o",
                                                    (dir / "out").string(), "--format", "json"});
         // One failed input makes the exit code 1 even though the other one is written.
         EXPECT_EQ(many.exit_code, 1);
         EXPECT_NE(many.err.find(stem + ".json: File name too long"), std::string::npos) << many.err;
         EXPECT_EQ(Names(dir / "out"), std::set<std::string>{"still.json"});
     }},
};

TEST(KovaFileFaults, EachFaultLeavesWholeFilesAndSaysWhatHappened) {
    // Commands inherit this mask, so the modes of the files they create do not depend on the
    // caller's setting.
    umask(022);
    const Fixture in;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        try {
            // Failed file system calls and unreadable JSON or numbers arrive as exceptions. Caught
            // here, they fail the current case, named by the trace, and the loop goes on.
            c.run(in);
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

// A small file system that fills up: the in-place rewrite finds no room for the new length before
// it overwrites a byte, and the file with two names keeps its old contents under both.
TEST(KovaFileFaults, AFullDiskLeavesAFileRewrittenInPlaceAsItWas) {
    if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
    const Fixture in;
    TempDir dir;
    const fs::path small = dir / "small";
    fs::create_directory(small);
    if (std::system(("mount -t tmpfs -o size=64k tmpfs " + Quoted(small.string()) + " 2>/dev/null").c_str()) != 0) {
        GTEST_SKIP() << "this system lets no process mount a file system here";
    }
    const std::string old = "old contents of a file with two names\n";
    WriteFile(small / "one", old);
    fs::create_hard_link(small / "one", small / "two");
    // All but about 8 KB taken; the JSON is about 26 KB.
    WriteFile(small / "filler", std::string(52 * 1024, 'f'));
    // In 4 KB pages the 64 KB file system has 16: "one" takes 1 and the filler 13, which leaves 2
    // pages, or 8 KB, for a JSON of about 26 KB.
    const auto r = RunCommand(KOVA_BINARY, {"render", in.still, "-o", (small / "one").string(),
                                            "--format", "json"});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_NE(r.err.find((small / "one").string() + ": No space left on device"), std::string::npos) << r.err;
    EXPECT_EQ(ReadWholeFile(small / "one"), old);
    EXPECT_EQ(ReadWholeFile(small / "two"), old);
    EXPECT_EQ(Names(small), (std::set<std::string>{"filler", "one", "two"}));
    // Must come before dir is destroyed, because a mount point cannot be removed. The checks after
    // the mount are EXPECTs, not ASSERTs, so a failed one still reaches this line.
    std::system(("umount " + Quoted(small.string())).c_str());
}

}  // namespace
}  // namespace kova
