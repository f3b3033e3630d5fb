// Runs a program and collects its exit code and output, for end-to-end tests of the tools.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace kova::test {

struct CommandResult {
    int exit_code;
    std::string out;
    std::string err;
};

inline std::string Quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) {
        if (c == '\'') q += "'\\''";
        else q += c;
    }
    return q + "'";
}

inline std::string ReadWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Every name below folder, links not followed, as paths relative to it.
inline std::set<std::string> Names(const std::filesystem::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        names.insert(entry.path().lexically_relative(folder).string());
    }
    return names;
}

// A fresh empty folder below the system's temporary folder, removed with the object.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kova-test-XXXXXX").string();
        path_ = mkdtemp(pattern.data());
    }
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline CommandResult RunCommand(const std::string& program, const std::vector<std::string>& args) {
    TempDir dir;
    std::string command = Quoted(program);
    for (const std::string& a : args) command += " " + Quoted(a);
    command += " >" + Quoted((dir / "out").string()) + " 2>" + Quoted((dir / "err").string()) +
               " </dev/null";
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadWholeFile(dir / "out"),
            ReadWholeFile(dir / "err")};
}

// A program started without a shell: standard input is /dev/null, standard output goes to
// out_fd, standard error to the file err_path.
class Child {
public:
    Child(const std::string& program, const std::vector<std::string>& args, int out_fd,
          const std::string& err_path) {
        std::vector<std::string> words{program};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
        posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            Wait();
        }
    }

    pid_t pid() const { return pid_; }

    // Waits for the end; the wait status (as waitpid gives it), and the child's own resource use.
    int Wait() {
        int status = -1;
        if (pid_ > 0 && !reaped_) {
            while (wait4(pid_, &status, 0, &usage_) < 0 && errno == EINTR) {
            }
            reaped_ = true;
            status_ = status;
        }
        return status_;
    }
    const rusage& usage() const { return usage_; }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    int status_ = -1;
    rusage usage_{};
};

}  // namespace kova::test
