// The driver of the decoder, free of any window: reading the drawing file, the target
// screen's orientation, the pen widths, the frame rule, the frame table and one whole decode.
// The dialog keeps its own members and copies them into DecodeSettings and out of DecodeOutcome;
// the command-line tool drives decodes the same way, so both show the same frames.
#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "decoder.h"

namespace kova {

// The viewer reads drawings of at most this many bytes into a buffer of this size.
constexpr int kFileBufferBytes = 1024;

// Frames of one decode at most: twice the 30 frames per second cap.
constexpr int kMaxFrames = 60;

// Frame timer period before the first animated decode, in milliseconds.
constexpr int kDefaultTimerDelay = 250;

// The file's bytes as handed to the decoder, zero-filled past the file's end.
struct FileBuffer {
    uint8_t data[kFileBufferBytes];
    int length;                   // bytes read into data
};

enum class LoadStatus {
    NoFile,                       // the path is empty: nothing read, nothing to say
    Loaded,                       // data and length hold the file
    Failed,                       // message says which file and why
};

struct LoadResult {
    LoadStatus status;
    int file_size;                // the file's length when it could be taken, else 0
    // For Failed, e.g. "Cannot open drawing.kva: No such file or directory".
    std::string message;
};

// How reading a file whole went.
struct FileRead {
    std::string failed_step;      // empty when it was read; else "open" or "read"
    std::string reason;           // the system's reason, or "not a regular file"; empty when
                                  // the file is too large
    bool too_large;               // the file holds more than the limit
    int64_t size;                 // its size when known: bytes read, or its size on disk
};

// Reads the regular file at path into bytes, which are left empty unless it is read whole within
// limit bytes. The file is opened without blocking and a FIFO, device or socket is refused before
// anything is read, so that no caller ever waits on one; a directory fails in the read with the
// system's reason.
FileRead ReadRegularFile(const std::string& path, std::size_t limit, std::string& bytes);

// Clears the buffer (length 0, every byte zero), then reads the file at path into it. A file over
// kFileBufferBytes is refused and nothing of it is kept; so is one that cannot be opened or read,
// and a FIFO, device or socket, without waiting on it. The message names the file as path gives it.
LoadResult LoadDrawingFile(const std::string& path, FileBuffer& buffer);

// The message of a file refused for being over kFileBufferBytes, naming it as path gives it. A
// front end that is handed a file's bytes instead of its path (the web page) says the same.
std::string TooLargeMessage(const std::string& path);

// A target screen size in pixels.
struct ScreenSize {
    uint16_t width;
    uint16_t height;
};

// Portrait puts the longer side upright and caps the screen at 240 x 320; landscape lays it down
// and caps it at 320 x 240. Equal sides are never swapped.
ScreenSize ApplyOrientation(ScreenSize screen, bool portrait);

// Pen widths for a drawing fitted to width x height: class 0 is 1 pixel, classes 1 to 3 grow with
// the shorter side (1/100, 1/60 and 1/35 of it, halves up, at least 1). The dash cells go back to
// 3 and 3, since a dashed stroke of the previous drawing may have left other lengths there.
void SetPenOptions(RenderOptions& options, uint16_t width, uint16_t height);

// How many frames a decode renders and how fast they are played.
struct FramePlan {
    int frame_count;              // 1 to 60
    int frame_rate;               // the rate in effect, 0 for a single frame
    int timer_delay;              // frame timer period in milliseconds
    bool animated;                // the drawing uses animation, whether it plays or not
};

// The frame count and rate from the animation features the decoder reported (AnimFlag bits).
// requested_rate 0 stands for 12 frames per second; rates are capped at 30. A still drawing, or an
// animated one with animation off, gets one frame and keeps timer_delay.
FramePlan PlanFrames(uint8_t anim_flags, bool animation_on, int requested_rate, int timer_delay);

// Where the frame table and its buffers come from. Both calls take the state pointer; allocate
// returns null when it cannot give the bytes. A test uses its own to fail a chosen allocation.
struct FrameMemory {
    void* (*allocate)(std::size_t bytes, void* state);
    void (*release)(void* block, void* state);
    void* state;
};

// malloc and free.
const FrameMemory& SystemFrameMemory();

// The frames of one decode: count slots, each owning a zero-filled buffer of frame_size bytes.
// Movable, not copyable; it returns its memory to the FrameMemory it came from, which must outlive
// it, when released or destroyed.
class FrameTable {
public:
    FrameTable() = default;
    ~FrameTable();
    FrameTable(FrameTable&& other) noexcept;
    FrameTable& operator=(FrameTable&& other) noexcept;
    FrameTable(const FrameTable&) = delete;
    FrameTable& operator=(const FrameTable&) = delete;

    // Builds a table of count slots (1 to kMaxFrames) with zero-filled buffers of frame_size bytes,
    // slots and buffers in index order. When any allocation fails, everything obtained for it is
    // freed again and the result is an empty table.
    static FrameTable Allocate(int count, uint32_t frame_size, const FrameMemory& memory);

    // Makes the table count slots of frame_size bytes within the memory it already holds, when
    // that many slots and buffers of that size fit in it. The buffers keep what they held (the
    // caller writes them again); the slots' rectangles are zeroed. Returns whether it fitted; an
    // empty table never fits.
    bool Reshape(int count, uint32_t frame_size);

    // Frees every buffer, then the slots; the table is empty afterwards.
    void Release();

    bool empty() const { return slots_ == nullptr; }
    FrameSlot* slots() const { return slots_; }
    int count() const { return count_; }
    uint32_t frame_size() const { return frame_size_; }
    // The FrameMemory the buffers came from; null for an empty table.
    const FrameMemory* memory() const { return memory_; }

private:
    FrameSlot* slots_ = nullptr;
    int count_ = 0;
    uint32_t frame_size_ = 0;
    int capacity_ = 0;             // slots and buffers held, count_ of them in use
    std::size_t buffer_bytes_ = 0;  // bytes of each buffer held
    const FrameMemory* memory_ = nullptr;
};

// What one decode leaves for the next: the frame table that its installed frames replaced, the
// decoder states with their paint logs and surface buffers, and the prefix buffer. A decode given
// one takes its memory from it wherever the new decode fits in it and gives the replaced frames
// back to it, so that decoding again after a change of a setting touches no fresh pages; the
// frames are the same with it and without it. It holds up to one frame table besides the one
// shown. One decode at a time may use it; it must be destroyed before the FrameMemory it holds
// frames of.
class DecodeReuse {
public:
    DecodeReuse();
    ~DecodeReuse();
    DecodeReuse(const DecodeReuse&) = delete;
    DecodeReuse& operator=(const DecodeReuse&) = delete;

    // Frees everything it holds.
    void Clear();

    // Takes frames as the spare table for the next decode, in place of the one it holds: for a
    // caller that decodes into a table of its own and installs it itself, so that the table it
    // replaces comes back.
    void KeepSpare(FrameTable&& frames);

    struct Parts;
    Parts& parts() { return *parts_; }

private:
    std::unique_ptr<Parts> parts_;
};

// What a decode reads: the dialog's settings and the file buffer.
struct DecodeSettings {
    const FileBuffer* file;       // the loaded file, never null
    ScreenSize screen;            // target size as selected, before the orientation rule
    bool portrait;
    RenderOptions options;        // cell 7 holds the colour request (1, 3 or 5)
    bool animation_on;
    int frame_rate;               // requested rate, 0 for the default of 12
    int timer_delay;              // current frame timer period in milliseconds
    // Optional: a decode that a newer one supersedes. Once it holds true no further frame is
    // drawn, nothing is installed and table keeps the previous frames.
    const std::atomic<bool>* cancel = nullptr;
    // Only frame 0 is drawn, for a caller that shows nothing else; the later frames of the table
    // are not drawn. Frame 0 is the very frame of a whole decode.
    bool first_frame_only = false;
    // Threads that draw frames 1 and up once frame 0 is drawn: 1 draws them all on the calling
    // thread, 0 takes one for each processor. The frames are the same either way.
    int jobs = 1;
};

// What a decode leaves. The fields down to plan are valid after every decode; the frame fields
// only when installed is set.
struct DecodeOutcome {
    ScreenSize screen;            // target size after the orientation rule; the dialog stores it
    ScreenSize drawing;           // fitted drawing size from the decoder
    RenderOptions options;        // the options as the decode left them
    int32_t line_widths[4];       // cells 0 to 3 as handed to the decoder
    uint8_t anim_flags;
    FramePlan plan;               // frame count, rate in effect, timer period, animated
    bool installed;               // a new frame table was rendered and replaced the previous one
    bool cancelled;               // settings.cancel was set before the frames were complete
    int stride;
    int bits_per_pixel;
    int background;               // 6-bit colour
    int mono_ink;                 // 6-bit colour of set pixels of 1-bit frames
    DecodeWork work;              // what the frames charged to their work budgets
};

// One decode of settings.file for the target of settings. The new frame table is allocated and
// rendered completely before the previous one in table is released and replaced; a cancelled
// decode replaces nothing. When the table
// or a buffer cannot be allocated, everything obtained for the new table is freed, table keeps
// the previous frames and installed stays false; the rest of the outcome still holds.
DecodeOutcome DecodeDrawing(const DecodeSettings& settings, FrameTable& table,
                            const FrameMemory& memory = SystemFrameMemory());

// The same decode, with the memory of the decodes before it that reuse holds: the new frames go
// into reuse's spare table when they fit in it, the decoder states and buffers are reuse's, and
// the frames it replaces in table become reuse's spare. A decode that installs nothing leaves
// its frame memory in reuse too.
DecodeOutcome DecodeDrawing(const DecodeSettings& settings, FrameTable& table, DecodeReuse& reuse,
                            const FrameMemory& memory = SystemFrameMemory());

}  // namespace kova
