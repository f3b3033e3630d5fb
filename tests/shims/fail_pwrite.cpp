// Preloaded into a program under test: the pwrite calls whose numbers (from 1) KOVA_FAIL_PWRITE
// lists, separated by commas, fail with EIO, as a disk that fails part way through a write does;
// every other call is the system's.
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

extern "C" ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    using Pwrite = ssize_t (*)(int, const void*, size_t, off_t);
    static const Pwrite real = reinterpret_cast<Pwrite>(dlsym(RTLD_NEXT, "pwrite"));
    static std::atomic<long> calls{0};
    const long call = ++calls;
    for (const char* at = std::getenv("KOVA_FAIL_PWRITE"); at && *at;) {
        char* end = nullptr;
        const long failing = std::strtol(at, &end, 10);
        if (end == at) break;
        if (failing == call) {
            errno = EIO;
            return -1;
        }
        at = *end == ',' ? end + 1 : end;
    }
    return real(fd, data, size, offset);
}

extern "C" ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset) {
    return pwrite(fd, data, size, offset);
}
