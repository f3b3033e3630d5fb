// kova render: drawings decoded as the viewer decodes them, written as PNG, GIF or JSON.
#include <climits>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "authoring/authoring.h"
#include "commands.h"
#include "drawing_file.h"
#include "image_files.h"
#include "output_file.h"
#include "player/player.h"
#include "screen.h"
#include "target_size.h"

namespace kova::tool {
namespace {

namespace fs = std::filesystem;

// Drawings rendered at once at most.
constexpr int kMaxJobs = 1024;

// The memory the drawings rendered at once may hold between them (their frames and screens): a
// run of many large targets renders fewer at once than --jobs asks, never more than this allows.
constexpr std::size_t kJobsMemory = std::size_t{128} << 20;

// Options as parsed, with the defaults the help shows. An empty format, an empty frames_dir and
// zero jobs mean the option was not given, and FormatOf, PlanJobs and Run then choose.
struct RenderArgs {
    std::vector<std::string> inputs;
    std::string output;
    // Kept as text until Run hands it to ParseTargetSize, so a bad size is found before anything
    // is decoded or written.
    std::string size = "160x120";
    bool portrait = false;
    std::string colour = "color";
    int fps = 0;
    bool no_animation = false;
    std::string format;
    std::string frames_dir;
    bool frame_only = false;
    int scale = 1;
    // Zero lies outside the 1 to 1024 the option accepts, so it can only mean "not given"; Run
    // then uses the core count.
    int jobs = 0;
};

// What every input is decoded with, and how it is written.
struct RenderSettings {
    ScreenSettings target;
    std::string format;           // png, gif or json
    // Applies to the PNGs under --frames as well as to the main output; Run refuses it with GIF or
    // JSON.
    bool frame_only;
    // Enlarges PNG and GIF pixels; JSON carries the decoded bytes and ignores it.
    int scale;
};

// Where one input's results go; output "-" is standard output, frames_prefix empty for none.
struct Job {
    std::string input;
    std::string output;
    std::string frames_prefix;
    std::string refused;          // why the job cannot write its outputs, found before it starts
};

// The file of frame k under --frames: PREFIX-00.png, PREFIX-01.png, ...
std::string FramePath(const std::string& prefix, int k) {
    char number[16];
    // Two digits at least, so 7 gives "-07.png" and names sort in frame order up to frame 99.
    std::snprintf(number, sizeof number, "-%02d.png", k);
    return prefix + number;
}

// Frame k on its own, the whole surface.
FrameImage WholeFrame(const Decoded& d, int k) {
    // DirtyRect edges are inclusive: a stride of 160 gives right = 159. A zero stride or height
    // would give -1, which is why WriteFramePng turns such drawings away before calling this.
    const DirtyRect all{0, 0, static_cast<int16_t>(d.format.stride - 1),
                        static_cast<int16_t>(d.format.height - 1)};
    return ConvertFrame(d.table.slots()[k].pixels, all, d.format);
}

// Copies the part of the image inside r, row by row, with right and bottom exclusive. The region
// must lie within the image; WriteGif passes one cut to the screen by ShowFrame, the whole screen,
// or its first pixel.
FrameImage Crop(const FrameImage& image, const Region& r) {
    FrameImage part;
    part.width = r.right - r.left;
    part.height = r.bottom - r.top;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x) part.pixels.push_back(image.at(x, y));
    }
    return part;
}

void WritePng(const std::string& path, const FrameImage& image, int scale) {
    WritePngFile(path, image, scale);
}

// Frame k alone. A drawing fitted to no pixels in one direction has no frame to show.
void WriteFramePng(const std::string& path, const Decoded& d, int k, int scale) {
    if (d.format.stride == 0 || d.format.height == 0) {
        throw ToolError(path + ": the frame is empty: the drawing is fitted to " +
                        std::to_string(d.outcome.drawing.width) + " x " +
                        std::to_string(d.outcome.drawing.height) + " pixels on this target");
    }
    WritePng(path, WholeFrame(d, k), scale);
}

// The animation as the screen plays it: the whole screen after frame 0, then at every later frame
// the part its copy changed. A frame that changes nothing still takes its turn, as a one-pixel
// patch of what the screen already shows. Each patch is encoded and written before the next frame
// is shown, so only the screen and one patch are ever held.
void WriteGif(const std::string& path, const Decoded& d, int scale) {
    // Declared before the encoder because the encoder's callback holds a reference to it; locals
    // are destroyed in reverse order, so out outlives gif. Leaving by an exception before Commit
    // drops the partial file.
    OutputFile out(path);
    FrameImage screen = EmptyScreen(d);
    // The canvas is given in enlarged pixels. The callback passes on whether the output still
    // accepts bytes, because Write itself does not throw.
    GifEncoder gif(screen.width * scale, screen.height * scale, d.table.count() > 1,
                   d.outcome.plan.timer_delay, [&out](const uint8_t* bytes, std::size_t size) {
                       out.Write(bytes, size);
                       return out.ok();
                   });
    bool encoded = true;
    for (int k = 0; k < d.table.count() && encoded; ++k) {
        // Frames have to be shown in order on the same screen, since each one is copied over what
        // the earlier ones left.
        Region region = ShowFrame(screen, d, k);
        // Frame 0 may cover just the middle of the screen, so its patch is widened to take in the
        // grey around it.
        if (k == 0) region = {0, 0, screen.width, screen.height};
        if (region.empty()) region = {0, 0, 1, 1};
        // The patch goes in at its own size together with the scale, but its position must already
        // be in enlarged pixels: left 20 at scale 3 is placed at 60.
        encoded = gif.Put(Crop(screen, region), region.left * scale, region.top * scale, scale);
    }
    // Finish stands first so that it runs even after a failed Put; with the operands swapped, &&
    // would skip it.
    encoded = gif.Finish() && encoded;
    // After a failed write Commit names it; otherwise a failure is the encoder's own.
    if (!encoded && out.ok()) throw ToolError(path + ": the GIF encoder failed");
    out.Commit();
}

// Standard Base64 with padding. Three bytes form one 24-bit number that is cut into four 6-bit
// digits; bytes missing at the end count as zero and their digits become '='. The single byte 0x4D
// gives n = 0x4D0000, digits 19 and 16, and so "TQ==". Empty input gives empty text.
std::string Base64(const uint8_t* data, std::size_t size) {
    static const char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    // Rounds up to whole groups: 4 bytes need (4 + 2) / 3 * 4 = 8 characters.
    text.reserve((size + 2) / 3 * 4);
    for (std::size_t i = 0; i < size; i += 3) {
        const unsigned n = data[i] << 16 | (i + 1 < size ? data[i + 1] << 8 : 0) |
                           (i + 2 < size ? data[i + 2] : 0);
        text += kDigits[n >> 18 & 63];
        text += kDigits[n >> 12 & 63];
        text += i + 1 < size ? kDigits[n >> 6 & 63] : '=';
        text += i + 2 < size ? kDigits[n & 63] : '=';
    }
    return text;
}

// The decode's results as one JSON document, written frame by frame so that only one frame's text
// is held at a time; the bytes are those of the whole document dumped with an indent of 2.
void WriteJson(const std::string& path, const Decoded& d) {
    const DecodeOutcome& o = d.outcome;
    static const std::string kFrames = "frames follow";
    const Json json{{"file_size", d.file_size},
                    {"screen", {o.screen.width, o.screen.height}},
                    {"drawing_size", {o.drawing.width, o.drawing.height}},
                    {"stride", o.stride},
                    {"height", o.drawing.height},
                    {"bits_per_pixel", o.bits_per_pixel},
                    {"background", o.background},
                    {"mono_ink", o.mono_ink},
                    {"anim_flags", o.anim_flags},
                    {"animated", o.plan.animated},
                    {"frame_rate", o.plan.frame_rate},
                    {"timer_delay", o.plan.timer_delay},
                    {"line_widths", o.line_widths},
                    {"frames", kFrames}};
    const std::string text = json.dump(2) + "\n";
    const std::size_t at = text.find('"' + kFrames + '"');
    OutputFile out(path);
    out.Write(text.data(), at);
    out.Write("[\n", 2);
    for (int k = 0; k < d.table.count(); ++k) {
        const DirtyRect& r = d.dirty[k];
        const Json frame{{"dirty", {r.left, r.top, r.right, r.bottom}},
                         {"pixels", Base64(d.table.slots()[k].pixels, d.table.frame_size())}};
        // Each frame is an element of an array two levels deep: four more spaces a line.
        std::string lines = "    " + frame.dump(2);
        for (std::size_t n = lines.find('\n'); n != std::string::npos; n = lines.find('\n', n + 5)) {
            lines.insert(n + 1, "    ");
        }
        lines += k + 1 < d.table.count() ? ",\n" : "\n";
        out.Write(lines.data(), lines.size());
    }
    out.Write("  ]", 3);
    const std::size_t rest = at + kFrames.size() + 2;
    out.Write(text.data() + rest, text.size() - rest);
    out.Commit();
}

void RenderOne(const Job& job, const RenderSettings& s) {
    const Decoded d = DecodeForScreen(ReadDrawingFile(job.input), s.target, job.input);
    if (s.format == "json") {
        WriteJson(job.output, d);
    } else if (s.format == "gif") {
        WriteGif(job.output, d, s.scale);
    } else if (s.frame_only) {
        WriteFramePng(job.output, d, 0, s.scale);
    } else {
        FrameImage screen = EmptyScreen(d);
        ShowFrame(screen, d, 0);
        WritePng(job.output, screen, s.scale);
    }
    if (job.frames_prefix.empty()) return;
    FrameImage screen = EmptyScreen(d);
    for (int k = 0; k < d.table.count(); ++k) {
        const std::string path = FramePath(job.frames_prefix, k);
        if (s.frame_only) {
            WriteFramePng(path, d, k, s.scale);
        } else {
            ShowFrame(screen, d, k);
            WritePng(path, screen, s.scale);
        }
    }
}

// Renders one job; the result is empty, or the failure naming the file and the reason.
std::string Attempt(const Job& job, const RenderSettings& s) {
    if (!job.refused.empty()) return job.refused;
    try {
        RenderOne(job, s);
        return {};
    } catch (const ToolError& e) {
        return e.what();
    } catch (const std::exception& e) {
        return job.input + ": " + e.what();
    }
}

// Failures as they happen and, on a terminal, a progress bar below them.
class Progress {
public:
    Progress(int total, bool bar) : total_(total), bar_(bar) {}

    // Called once per finished job from whichever thread ran it; failure is null on success. The
    // lock keeps the count, the messages and the bar of different threads from mixing.
    void Done(const std::string* failure) {
        std::lock_guard<std::mutex> lock(mutex_);
        ++done_;
        // Returns to the start of the line and erases the bar, which is printed without a newline,
        // so a failure message takes its place and the bar is redrawn below.
        if (bar_) std::fputs("\r\033[K", stderr);
        if (failure) std::fprintf(stderr, "kova: %s\n", failure->c_str());
        if (bar_) {
            constexpr int kWidth = 30;
            // Whole cells, rounded down: 7 of 20 fills 7 * 30 / 20 = 10 of the 30. The total must
            // not be zero; Run creates a Progress for two or more inputs.
            const int filled = done_ * kWidth / total_;
            std::fprintf(stderr, "[%s%s] %d/%d", std::string(filled, '#').c_str(),
                         std::string(kWidth - filled, ' ').c_str(), done_, total_);
            // The finished bar is erased, so that what is printed next starts on an empty line.
            if (done_ == total_) std::fputs("\r\033[K", stderr);
        }
        std::fflush(stderr);
    }

private:
    std::mutex mutex_;
    int done_ = 0;
    int total_;
    bool bar_;
};

// The first rule that applies wins: an explicit --format, PNG for a folder, JSON for standard
// output, then the extension of the output name.
std::string FormatOf(const RenderArgs& a, bool to_folder) {
    if (!a.format.empty()) return a.format;
    if (to_folder) return "png";
    if (a.output == "-") return "json";
    // The extension includes its dot and is compared exactly: "out.gif" gives gif, while "out.GIF"
    // and a file named just ".png", which has no extension, end in the error below.
    const std::string ext = fs::path(a.output).extension().string();
    for (const char* known : {"png", "gif", "json"}) {
        if (ext == std::string(".") + known) return known;
    }
    throw UsageError("cannot tell the format from " + a.output + "; give --format");
}

// Why an output name made from the input's name cannot be a file name; empty when it can.
std::string NameTooLong(const std::string& path, const std::string& input) {
    const std::size_t length = fs::path(path).filename().string().size();
    if (length <= NAME_MAX) return {};
    return path + ": File name too long: the name made from " + input + " is " +
           std::to_string(length) + " bytes, and a file name has at most " +
           std::to_string(NAME_MAX);
}

std::vector<Job> PlanJobs(const RenderArgs& a, bool to_folder, const std::string& format) {
    std::vector<Job> jobs;
    std::map<std::string, std::string> taken;
    for (const std::string& input : a.inputs) {
        const std::string stem = fs::path(input).stem().string();
        Job job{input, a.output, {}, {}};
        if (to_folder) job.output = (fs::path(a.output) / (stem + "." + format)).string();
        if (!a.frames_dir.empty()) job.frames_prefix = (fs::path(a.frames_dir) / stem).string();
        if (to_folder) job.refused = NameTooLong(job.output, input);
        if (job.refused.empty() && !job.frames_prefix.empty()) {
            job.refused = NameTooLong(FramePath(job.frames_prefix, 0), input);
        }
        const auto [at, fresh] = taken.emplace(job.output, input);
        if (!fresh) {
            throw UsageError(input + " and " + at->second + " would both write " + job.output);
        }
        jobs.push_back(job);
    }
    return jobs;
}

// An option value that is a whole number from low to high; the message names the value and the
// range.
CLI::Validator WholeNumber(int low, int high) {
    const std::string range = std::to_string(low) + " to " + std::to_string(high);
    // The limits and the range text are captured by value because the validator is used after this
    // function has returned. An empty result accepts the value.
    return CLI::Validator(
        [low, high, range](std::string& text) -> std::string {
            long long value = 0;
            const char* end = text.data() + text.size();
            // The whole text must be digits with at most a leading minus, so "4x", "4.5" and "+4"
            // are refused as not whole numbers. A number too large for long long still parses to
            // its end and is reported as out of range instead.
            const auto [stop, error] = std::from_chars(text.data(), end, value);
            if (text.empty() || stop != end ||
                (error != std::errc{} && error != std::errc::result_out_of_range)) {
                return "\"" + text + "\" is not a whole number; expected " + range;
            }
            if (error != std::errc{} || value < low || value > high) {
                return text + " is out of range; expected " + range;
            }
            return {};
        },
        "INT from " + range);
}

void MakeFolder(const std::string& path) {
    std::error_code error;
    fs::create_directories(path, error);
    // Checked besides the error code, so a name that exists but is not a folder is refused as
    // well.
    if (error || !fs::is_directory(path)) {
        throw ToolError(path + ": " + (error ? error.message() : std::string("not a folder")));
    }
}

void Run(const RenderArgs& a) {
    const bool many = a.inputs.size() > 1;
    if (many && a.output == "-") throw UsageError("several inputs need a folder, not -");
    std::error_code ignored;
    const bool to_folder = many || (a.output != "-" && fs::is_directory(a.output, ignored));
    const std::string format = FormatOf(a, to_folder);
    if (a.frame_only && format != "png") {
        throw UsageError("--frame-only applies to PNG output only");
    }
    const std::map<std::string, int> requests{{"bw", 1}, {"gray", 3}, {"color", 5}};
    const TargetSize size = ParseTargetSize(a.size);
    RenderSettings settings{
        {{size.width, size.height}, a.portrait, requests.at(a.colour), a.fps, !a.no_animation},
        format, a.frame_only, a.scale};
    // Several drawings share the threads between them, each drawing its frames on one; a single
    // drawing draws its frames after the first on all of them. The frames are the same either way.
    if (!many) settings.target.jobs = a.jobs > 0 ? a.jobs : 0;
    const std::vector<Job> jobs = PlanJobs(a, to_folder, format);
    std::vector<std::string> outputs;
    for (const Job& job : jobs) {
        outputs.push_back(job.output);
        if (job.frames_prefix.empty()) continue;
        for (int k = 0; k < kMaxFrames; ++k) outputs.push_back(FramePath(job.frames_prefix, k));
    }
    RefuseOutputOverInput(a.inputs, outputs);
    RefuseRepeatedOutputs(outputs);
    if (!a.frames_dir.empty()) {
        // The frames' folder may be the output folder, but not the output file.
        std::error_code error;
        if (!to_folder && a.output != "-" &&
            (fs::path(a.frames_dir).lexically_normal() == fs::path(a.output).lexically_normal() ||
             fs::equivalent(a.frames_dir, a.output, error))) {
            throw UsageError("--frames names " + a.frames_dir + ", which is also the output " +
                             a.output + "; give the frames a folder of their own");
        }
        if (fs::exists(a.frames_dir, error) && !fs::is_directory(a.frames_dir, error)) {
            throw ToolError(a.frames_dir + ": not a folder");
        }
    }
    if (to_folder) {
        std::error_code error;
        if (fs::exists(a.output, error) && !fs::is_directory(a.output, error)) {
            throw ToolError(a.output + ": not a folder");
        }
    }
    PrepareOutputFiles();
    if (to_folder) MakeFolder(a.output);
    if (!a.frames_dir.empty()) MakeFolder(a.frames_dir);

    if (!many) {
        const std::string failure = Attempt(jobs[0], settings);
        if (!failure.empty()) throw ToolError(failure);
        return;
    }
    const int total = static_cast<int>(jobs.size());
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    // Each drawing rendered holds its frames and a screen image while it is written.
    const ScreenSize shown = ApplyOrientation(settings.target.screen, settings.target.portrait);
    const std::size_t frames = settings.target.animation_on ? kMaxFrames : 1;
    const std::size_t held = std::max<std::size_t>(1, std::size_t{shown.width} * shown.height) *
                             (frames + 2 * sizeof(Rgb));
    const int memory_jobs = static_cast<int>(std::max<std::size_t>(1, kJobsMemory / held));
    const int threads = std::min({total, a.jobs > 0 ? a.jobs : cores, memory_jobs});
    Progress progress(total, isatty(STDERR_FILENO) == 1);
    std::atomic<int> next{0};
    std::atomic<int> failed{0};
    const auto work = [&] {
        for (int i = next++; i < total; i = next++) {
            const std::string failure = Attempt(jobs[i], settings);
            if (!failure.empty()) ++failed;
            progress.Done(failure.empty() ? nullptr : &failure);
        }
    };
    std::vector<std::thread> pool;
    for (int t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
    for (std::thread& t : pool) t.join();
    if (failed > 0) {
        throw ToolError(std::to_string(failed.load()) + " of " + std::to_string(total) +
                        " drawings could not be rendered");
    }
}

}  // namespace

void AddRenderCommand(CLI::App& app) {
    auto a = std::make_shared<RenderArgs>();
    CLI::App* render = app.add_subcommand(
        "render", "Decode drawings as the viewer does and write PNG, GIF or JSON");
    render->add_option("FILE", a->inputs, "Drawing files (.kva)")->required();
    render->add_option("-o,--output", a->output,
                       "Output file, - for standard output, or a folder for one output per input")
        ->required();
    render->add_option("--size", a->size, "Target screen WxH before the orientation rule")
        ->capture_default_str();
    render->add_flag("--portrait", a->portrait, "Portrait orientation (default landscape)");
    render->add_option("--colour,--color", a->colour, "Colour depth requested: bw, gray or color")
        ->check(CLI::IsMember({"bw", "gray", "color"}))
        ->capture_default_str();
    render->add_option("--fps", a->fps, "Requested frames per second (at most 30), 0 for the default of 12")
        ->check(WholeNumber(0, 30))
        ->capture_default_str();
    render->add_flag("--no-animation", a->no_animation, "Animation off: one frame");
    render->add_option("--format", a->format, "png, gif or json (default: from the output name)")
        ->check(CLI::IsMember({"png", "gif", "json"}));
    render->add_option("--frames", a->frames_dir, "Also write every frame as numbered PNGs into this folder");
    render->add_flag("--frame-only", a->frame_only,
                     "PNG of the frame alone (stride x height) instead of the whole screen");
    render->add_option("--scale", a->scale, "Enlarge by whole pixels")
        ->check(WholeNumber(1, 16))
        ->capture_default_str();
    render->add_option("--jobs,-j", a->jobs, "Threads: drawings rendered at once, or a single drawing's frames drawn at once (default: every core)")
        ->check(WholeNumber(1, kMaxJobs));
    render->callback([a] { Run(*a); });
}

}  // namespace kova::tool
