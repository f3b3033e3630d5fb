/*
 * Reads a drawing file into a fixed buffer, works out the target size, pen widths and frame count
 * of a decode, and owns the memory its frames are drawn into. LoadDrawingFile lets ReadRegularFile
 * do the system calls and turns its result into a status and message. DecodeDrawing applies the
 * orientation first, sets the pens from the fitted size, then plans the frames, and that count
 * shapes the FrameTable. The table tracks what it holds apart from what is in use, so one block of
 * memory can serve decodes of different sizes.
 */
#include "decode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <utility>

namespace kova {
namespace {

// The system's text for an error number; safe on any thread.
std::string Reason(int error) {
    return std::generic_category().message(error);
}

LoadResult Fail(const std::string& verb, const std::string& path, const std::string& reason,
                int file_size = 0) {
    return {LoadStatus::Failed, file_size, "Cannot " + verb + " " + path + ": " + reason};
}

std::string TooLarge() {
    return "larger than the " + std::to_string(kFileBufferBytes) + "-byte limit of a drawing";
}

// Only the upper end is capped, as file sizes are not negative: a 3 GB file is reported as
// 2147483647.
int ClampToInt(int64_t value) {
    return static_cast<int>(std::min<int64_t>(value, 0x7FFFFFFF));
}

void* SystemAllocate(std::size_t bytes, void*) {
    return std::malloc(bytes);
}

void SystemRelease(void* block, void*) {
    std::free(block);
}

}  // namespace

std::string TooLargeMessage(const std::string& path) {
    return Fail("read", path, TooLarge()).message;
}

FileRead ReadRegularFile(const std::string& path, std::size_t limit, std::string& bytes) {
    bytes.clear();
    // Opened without blocking, so that a FIFO without a writer cannot hang the caller; a FIFO or a
    // device is refused before anything is read from it.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return {"open", Reason(errno), false, 0};
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        // Saved first, because close may overwrite errno.
        const int error = errno;
        close(fd);
        return {"open", Reason(error), false, 0};
    }
    // A directory passes this check and the size check on purpose; read then fails on it, so the
    // step reported is "read".
    const bool regular = S_ISREG(info.st_mode);
    if (!regular && !S_ISDIR(info.st_mode)) {
        close(fd);
        return {"open", "not a regular file", false, 0};
    }
    // Refused by its size on disk before any buffer is allocated. With a limit of 1024, a file of
    // 1024 bytes goes on and one of 1025 stops here.
    if (regular && static_cast<uint64_t>(info.st_size) > limit) {
        close(fd);
        return {"read", {}, true, info.st_size};
    }

    // One byte beyond the limit tells a file that grew, or one without a size, from one that fits.
    bytes.resize(limit + 1);
    std::size_t used = 0;
    // A read may return fewer bytes than asked for, so the loop goes on until the end of the file
    // or until the extra byte is filled.
    while (used < bytes.size()) {
        const ssize_t n = read(fd, bytes.data() + used, bytes.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int error = errno;
            close(fd);
            bytes.clear();
            return {"read", Reason(error), false, 0};
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    close(fd);
    if (used > limit) {
        bytes.clear();
        // Reading stopped at limit + 1 bytes, so this size is a lower bound, not the file's
        // length.
        return {"read", {}, true, static_cast<int64_t>(used)};
    }
    bytes.resize(used);
    return {{}, {}, false, static_cast<int64_t>(used)};
}

LoadResult LoadDrawingFile(const std::string& path, FileBuffer& buffer) {
    buffer.length = 0;
    std::memset(buffer.data, 0, sizeof buffer.data);
    if (path.empty()) return {LoadStatus::NoFile, 0, {}};

    std::string bytes;
    const FileRead result = ReadRegularFile(path, kFileBufferBytes, bytes);
    // Tested before failed_step, which is also set for a file that is too large but comes with an
    // empty reason.
    if (result.too_large) {
        return Fail(result.failed_step, path, TooLarge(), ClampToInt(result.size));
    }
    if (!result.failed_step.empty()) return Fail(result.failed_step, path, result.reason);

    std::memcpy(buffer.data, bytes.data(), bytes.size());
    buffer.length = static_cast<int>(bytes.size());
    return {LoadStatus::Loaded, buffer.length, {}};
}

ScreenSize ApplyOrientation(ScreenSize screen, bool portrait) {
    uint16_t w = screen.width;
    uint16_t h = screen.height;
    if (portrait) {
        // The sides are capped separately, so the proportions can change: 1000 x 100 in portrait
        // turns to 100 x 1000 and ends as 100 x 320.
        if (w > h) std::swap(w, h);
        return {std::min<uint16_t>(w, 240), std::min<uint16_t>(h, 320)};
    }
    if (w < h) std::swap(w, h);
    return {std::min<uint16_t>(w, 320), std::min<uint16_t>(h, 240)};
}

void SetPenOptions(RenderOptions& options, uint16_t width, uint16_t height) {
    const double m = std::min(width, height);
    // Nearest integer with halves going up: the sums are never negative, so truncation rounds.
    const auto scaled = [m](double factor) {
        // For a shorter side of 240 the products are 2.4, 4.0 and 6.86, which give widths 2, 4 and
        // 7.
        return std::max<int32_t>(1, static_cast<int32_t>(m * factor + 0.5));
    };
    options.line_width[0] = 1;
    options.line_width[1] = scaled(0.01);
    options.line_width[2] = scaled(0.016666666666666666);
    options.line_width[3] = scaled(0.02857142857142857);
    options.dash_on = 3;
    options.dash_off = 3;
}

FramePlan PlanFrames(uint8_t anim_flags, bool animation_on, int requested_rate, int timer_delay) {
    const bool timed = (anim_flags & AnimTimed) != 0;
    const bool moves = (anim_flags & (AnimRotating | AnimMoving | AnimScaling)) != 0;
    const bool animated = timed || moves;
    if (!animated || !animation_on) return {1, 0, timer_delay, animated};

    int64_t rate = requested_rate;
    if (rate == 0) rate = 12;
    if (rate > 30) rate = 30;
    // Twice a negative rate is taken in 64 bits, so that it cannot wrap into a large count: every
    // negative rate ends at 4 or 8 frames below.
    int64_t count = 2 * rate;
    // These minimums also keep the division below from meeting zero, since at least one flag is
    // set here. A rate of 1 gives 2 frames, raised to 4 for a timed drawing (rate 2, 500 ms) or to
    // 8 for a moving one (rate 4, 250 ms).
    if (timed && count <= 4) count = 4;
    if (moves && count <= 8) count = 8;
    const int frame_rate = static_cast<int>(count / 2);
    return {static_cast<int>(count), frame_rate, 1000 / frame_rate, true};
}

const FrameMemory& SystemFrameMemory() {
    // One object for the whole run: tables keep its address, and a spare table is reused only when
    // that address matches.
    static const FrameMemory memory{SystemAllocate, SystemRelease, nullptr};
    return memory;
}

FrameTable::~FrameTable() {
    Release();
}

FrameTable::FrameTable(FrameTable&& other) noexcept
    : slots_(std::exchange(other.slots_, nullptr)),
      count_(std::exchange(other.count_, 0)),
      frame_size_(std::exchange(other.frame_size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      buffer_bytes_(std::exchange(other.buffer_bytes_, 0)),
      memory_(std::exchange(other.memory_, nullptr)) {}

FrameTable& FrameTable::operator=(FrameTable&& other) noexcept {
    // Without this test, a self-move would release the very frames it is meant to keep.
    if (this != &other) {
        Release();
        slots_ = std::exchange(other.slots_, nullptr);
        count_ = std::exchange(other.count_, 0);
        frame_size_ = std::exchange(other.frame_size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        buffer_bytes_ = std::exchange(other.buffer_bytes_, 0);
        memory_ = std::exchange(other.memory_, nullptr);
    }
    return *this;
}

FrameTable FrameTable::Allocate(int count, uint32_t frame_size, const FrameMemory& memory) {
    FrameTable table;
    if (count < 1 || count > kMaxFrames) return table;
    void* slots = memory.allocate(sizeof(FrameSlot) * static_cast<std::size_t>(count), memory.state);
    if (!slots) return table;
    table.slots_ = static_cast<FrameSlot*>(slots);
    std::memset(table.slots_, 0, sizeof(FrameSlot) * static_cast<std::size_t>(count));
    table.frame_size_ = frame_size;
    table.memory_ = &memory;
    // Buffers are zero-filled here because the renderer does not clear 1-bit frames itself. An
    // empty frame still gets a byte, so that a null buffer always means a failed allocation.
    const std::size_t bytes = std::max<std::size_t>(frame_size, 1);
    table.buffer_bytes_ = bytes;
    for (int i = 0; i < count; ++i) {
        void* pixels = memory.allocate(bytes, memory.state);
        if (!pixels) {
            table.Release();
            return table;
        }
        std::memset(pixels, 0, bytes);
        table.slots_[i].pixels = static_cast<uint8_t*>(pixels);
        // Both counts grow with each buffer obtained, so when the third allocation fails, Release
        // frees exactly the first two and the slots.
        table.count_ = i + 1;
        table.capacity_ = i + 1;
    }
    return table;
}

bool FrameTable::Reshape(int count, uint32_t frame_size) {
    // Everything is checked before anything changes, so a refused table stays as it was. The limit
    // is capacity_, not count_: a table made for 24 frames and cut to 8 can take 24 again.
    if (!slots_ || count < 1 || count > capacity_ || std::max<std::size_t>(frame_size, 1) > buffer_bytes_) {
        return false;
    }
    count_ = count;
    frame_size_ = frame_size;
    for (int i = 0; i < capacity_; ++i) slots_[i].dirty = {0, 0, 0, 0};
    return true;
}

void FrameTable::Release() {
    if (!slots_) return;
    // Runs over capacity_, because Reshape may have left buffers beyond count_. The slots go last,
    // as they hold the buffer pointers.
    for (int i = 0; i < capacity_; ++i) memory_->release(slots_[i].pixels, memory_->state);
    memory_->release(slots_, memory_->state);
    slots_ = nullptr;
    count_ = 0;
    frame_size_ = 0;
    capacity_ = 0;
    buffer_bytes_ = 0;
    memory_ = nullptr;
}

}  // namespace kova
