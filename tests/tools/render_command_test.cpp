/*
 * Runs the command at KOVA_BINARY with its `render` subcommand and checks what comes back: exit
 * code, error text, output files and the pixels or JSON in them. The tests write a small drawing
 * into a temporary folder, run the command, then decode the result with libpng, giflib or the JSON
 * parser instead of comparing it with stored images. PNG and GIF output are both reduced to the
 * same row-by-row RGB picture, so the two formats can be compared pixel for pixel. The decoding
 * helpers record a test failure and return an empty result when a file cannot be read, so tests
 * check sizes before they index pixels.
 */
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <png.h>
#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "support/example_drawings.h"
#include "support/run_command.h"

namespace kova {
namespace {

using test::RunCommand;
using test::TempDir;

// The defaulted comparison is what lets whole pixel vectors be compared with ==, as the GIF and
// PNG tests do.
struct Colour {
    int r, g, b;
    friend bool operator==(const Colour&, const Colour&) = default;
};
// The screen colour that shows around the drawing when the two differ in shape; the margin checks
// look for exactly this value.
constexpr Colour kGrey{170, 170, 170};
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kBlack{0, 0, 0};

// Pixels are stored row by row from the top, so in a picture 160 wide, (5, 2) is element 2 * 160 +
// 5 = 325. at() does no range check: assert the width and height before calling it, since a failed
// read leaves the vector empty.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels;
    Colour at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Built from an iterator pair so that the length comes from the array and zero bytes are kept,
// which a C-string constructor would cut at.
const std::string kStill(test::kStrokeAndCircle.begin(), test::kStrokeAndCircle.end());

// The bytes are held in a local because begin() and end() must come from the same vector; two
// calls to the support function would give iterators into two different ones.
std::string TimedDrawing() {
    const std::vector<uint8_t> bytes = test::TimedStrokeAndCircle();
    return std::string(bytes.begin(), bytes.end());
}

// The stream is a temporary, destroyed at the end of its statement, so the file is flushed and
// closed before the path is returned and a command can read it. Binary mode keeps the bytes
// unaltered.
std::string Write(const TempDir& dir, const std::string& name, const std::string& bytes) {
    const std::string path = (dir / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

// Uses libpng's simplified API, which works in two steps: the first reads the header, the second
// converts the pixels to the format chosen in between. On failure it adds a test failure and
// returns a picture of size 0 x 0; it cannot use ASSERT macros, as those need a function returning
// void.
Picture ReadPng(const std::string& path) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    Picture p;
    if (!png_image_begin_read_from_file(&png, path.c_str())) {
        ADD_FAILURE() << path << ": " << png.message;
        return p;
    }
    // Must be set after the header is read and before the size is computed: PNG_IMAGE_SIZE depends
    // on it, giving three bytes a pixel here, so 160 x 120 needs 57600 bytes. Any palette or grey
    // PNG is expanded to RGB.
    png.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(png));
    // A row stride of 0 means rows are packed without padding, which the loop below relies on when
    // it steps through the buffer in threes.
    if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) {
        ADD_FAILURE() << path << ": " << png.message;
        return p;
    }
    p.width = static_cast<int>(png.width);
    p.height = static_cast<int>(png.height);
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) p.pixels.push_back({rgb[i], rgb[i + 1], rgb[i + 2]});
    return p;
}

// What a GIF viewer would show, with the timing that goes with it. The -1 offsets cannot be
// mistaken for the 0 a test expects, so a file with no image fails those checks.
struct Gif {
    int width = 0;
    int height = 0;
    bool loops_forever = false;
    std::vector<int> delays;        // hundredths of a second, per image
    std::vector<int> disposals;
    std::vector<Picture> shown;     // the picture after each image is painted over the last
    int first_left = -1, first_top = -1, first_width = 0, first_height = 0;
};

// Decodes the whole file, then replays its images in order onto one canvas and keeps a copy after
// each. Images are painted as opaque rectangles and the canvas is never cleared between them,
// which matches the DISPOSE_DO_NOT mode that the animation test requires.
Gif ReadGif(const std::string& path) {
    Gif result;
    int error = 0;
    GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) {
        // When opening fails there is no handle, so the code comes from `error`; when reading
        // fails it is in the handle, which must still be closed.
        ADD_FAILURE() << path << ": " << GifErrorString(gif ? gif->Error : error);
        if (gif) DGifCloseFile(gif, &error);
        return result;
    }
    result.width = gif->SWidth;
    result.height = gif->SHeight;
    // The canvas starts black because the vector value-initialises its colours. A first image that
    // covers the whole screen hides that, which is why the animation test checks its rectangle.
    Picture picture{gif->SWidth, gif->SHeight,
                    std::vector<Colour>(static_cast<std::size_t>(gif->SWidth) * gif->SHeight)};
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        // The loop setting spans two consecutive blocks, the application name and then its data,
        // so the scan looks at pairs and stops one short of the end.
        for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            const ExtensionBlock& next = image.ExtensionBlocks[e + 1];
            // The data block is a 1 followed by the repeat count in two bytes, low byte first; a
            // count of 0 means repeat without end. A finite count, such as 1 5 0, leaves
            // loops_forever false.
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 && next.ByteCount == 3 &&
                next.Bytes[0] == 1 && next.Bytes[1] == 0 && next.Bytes[2] == 0) {
                result.loops_forever = true;
            }
        }
        GraphicsControlBlock control{};
        // An image without a graphics control block adds nothing here, so both lists can be
        // shorter than `shown`. Tests must check their length before indexing them by frame.
        if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK) {
            result.delays.push_back(control.DelayTime);
            result.disposals.push_back(control.DisposalMode);
        }
        const GifImageDesc& d = image.ImageDesc;
        if (i == 0) {
            result.first_left = d.Left;
            result.first_top = d.Top;
            result.first_width = d.Width;
            result.first_height = d.Height;
        }
        // An image's own colour table takes precedence over the one shared by the file.
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        for (int y = 0; y < d.Height; ++y) {
            for (int x = 0; x < d.Width; ++x) {
                const GifColorType c = map->Colors[image.RasterBits[y * d.Width + x]];
                // The raster is indexed within the image's rectangle, the canvas within the
                // screen, hence the Left and Top offsets. On a canvas 320 wide, pixel (1, 0) of an
                // image at (10, 2) lands at 2 * 320 + 10 + 1 = 651.
                picture.pixels[static_cast<std::size_t>(d.Top + y) * picture.width + d.Left + x] =
                    {c.Red, c.Green, c.Blue};
            }
        }
        // Pushes a copy, as the next image is painted over the same canvas.
        result.shown.push_back(picture);
    }
    DGifCloseFile(gif, &error);
    return result;
}

// Both ends are included, so rows 0 to 19 are twenty rows. It checks the full width and stops at
// the first pixel that differs.
bool RowsAre(const Picture& p, int first, int last, Colour c) {
    for (int y = first; y <= last; ++y) {
        for (int x = 0; x < p.width; ++x) {
            if (!(p.at(x, y) == c)) return false;
        }
    }
    return true;
}

int Count(const Picture& p, Colour c) {
    int n = 0;
    for (const Colour& q : p.pixels) n += q == c;
    return n;
}

// "-o -" sends the result to standard output, where it is parsed directly. A bad exit code is
// recorded without stopping, since this returns a value; if the output is then not JSON, parse
// throws and the calling test fails.
nlohmann::json RenderJson(const std::string& input, std::vector<std::string> options = {}) {
    std::vector<std::string> args{"render", input, "-o", "-", "--format", "json"};
    args.insert(args.end(), options.begin(), options.end());
    const auto r = RunCommand(KOVA_BINARY, args);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return nlohmann::json::parse(r.out);
}

TEST(KovaRender, RefusesAFileOverTheLimitAndWritesNothing) {
    TempDir dir;
    // 1025 bytes is one more than the limit named in the message, so this pins the boundary
    // itself.
    const std::string big = Write(dir, "big.kva", std::string(1025, '\0'));
    const std::string out = (dir / "big.png").string();
    const auto r = RunCommand(KOVA_BINARY, {"render", big, "-o", out});
    EXPECT_NE(r.exit_code, 0);
    EXPECT_NE(r.err.find(big), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("1024-byte limit"), std::string::npos) << r.err;
    // Listing the folder catches more than a missing big.png would: a partly written or temporary
    // file left behind also fails the test.
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::set<std::string>{"big.kva"});
}

TEST(KovaRender, PngShowsTheFrameCentredOnTheGreyScreen) {
    TempDir dir;
    const std::string input = Write(dir, "still.kva", kStill);
    const std::string out = (dir / "still.png").string();
    // A 4:3 drawing on a 160 x 160 screen is fitted to 160 x 120 and placed at y = 20.
    const auto r = RunCommand(KOVA_BINARY, {"render", input, "-o", out, "--size", "160x160"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Picture p = ReadPng(out);
    ASSERT_EQ(p.width, 160);
    ASSERT_EQ(p.height, 160);
    EXPECT_TRUE(RowsAre(p, 0, 19, kGrey));
    EXPECT_TRUE(RowsAre(p, 140, 159, kGrey));
    // Inside: white paper and black ink only.
    for (int y = 20; y < 140; ++y) {
        for (int x = 0; x < 160; ++x) {
            ASSERT_TRUE(p.at(x, y) == kWhite || p.at(x, y) == kBlack) << x << ", " << y;
        }
    }

    // The frame alone is the same 160 x 120 pixels.
    const std::string alone = (dir / "alone.png").string();
    ASSERT_EQ(RunCommand(KOVA_BINARY, {"render", input, "-o", alone, "--size", "160x160",
                                       "--frame-only"}).exit_code, 0);
    const Picture f = ReadPng(alone);
    ASSERT_EQ(f.width, 160);
    ASSERT_EQ(f.height, 120);
    // Row y of the bare frame is row y + 20 of the full screen, 20 being the top margin (160 -
    // 120) / 2.
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 160; ++x) ASSERT_EQ(f.at(x, y), p.at(x, y + 20)) << x << ", " << y;
    }

    // Enlarged three times, every pixel becomes a 3 x 3 block.
    const std::string large = (dir / "large.png").string();
    ASSERT_EQ(RunCommand(KOVA_BINARY, {"render", input, "-o", large, "--size", "160x160",
                                       "--scale", "3"}).exit_code, 0);
    const Picture l = ReadPng(large);
    ASSERT_EQ(l.width, 480);
    ASSERT_EQ(l.height, 480);
    // Integer division maps each enlarged pixel back to its source: columns 0, 1 and 2 all give 0,
    // and 479 gives 159. Smoothing during enlargement would fail here.
    for (int y = 0; y < 480; ++y) {
        for (int x = 0; x < 480; ++x) ASSERT_EQ(l.at(x, y), p.at(x / 3, y / 3)) << x << ", " << y;
    }
}

TEST(KovaRender, PngShowsTheStrokeAndTheCircleInBlack) {
    TempDir dir;
    const std::string input = Write(dir, "still.kva", kStill);
    const std::string out = (dir / "still.png").string();
    ASSERT_EQ(RunCommand(KOVA_BINARY, {"render", input, "-o", out}).exit_code, 0);
    const Picture p = ReadPng(out);
    ASSERT_EQ(p.width, 160);
    ASSERT_EQ(p.height, 120);
    // The two counts must add up to the whole picture, which rules out grey margins and blended
    // edge pixels at once.
    EXPECT_EQ(Count(p, kBlack) + Count(p, kWhite), 160 * 120);
    // At 160 x 120 the 4:3 drawing fills the screen with no margins (width class 1: m = 1), so grid
    // position i of the 15-entry axes lies at i / 14 of 159 pixels across and of 119 up; pens are
    // one pixel. The stroke from (2, 5) to (9, 5): x 22.7 to 102.2, y 42.5, screen row 119 - 43.
    for (int x = 23; x <= 102; ++x) EXPECT_EQ(p.at(x, 76), kBlack) << x;
    EXPECT_EQ(p.at(22, 76), kWhite);
    EXPECT_EQ(p.at(103, 76), kWhite);
    // These columns test that the stroke is one pixel thick, away from the ring. 30 and 50 lie
    // left of the circle, which starts at 80 - 17 = 63; at 95, 15 columns from the centre, the
    // ring is about 8 rows from row 59, well clear of 75 and 77.
    for (int x : {30, 50, 95}) {
        EXPECT_EQ(p.at(x, 75), kWhite) << x;
        EXPECT_EQ(p.at(x, 77), kWhite) << x;
    }
    // The circle at (7, 7), diameter 4: centre (79.5, 59.5) rounded away to (80, 60), screen row 59;
    // radius 4 / 14 of 119 = 34 over two, 17. Its top, left and right are on the ring, its middle
    // is not, and its bottom rests on the stroke's row.
    EXPECT_EQ(p.at(80, 59 - 17), kBlack);
    EXPECT_EQ(p.at(80, 59 - 18), kWhite);
    EXPECT_EQ(p.at(80 - 17, 59), kBlack);
    EXPECT_EQ(p.at(80 + 17, 59), kBlack);
    EXPECT_EQ(p.at(80 - 18, 59), kWhite);
    EXPECT_EQ(p.at(80 + 18, 59), kWhite);
    EXPECT_EQ(p.at(80, 59), kWhite);
    EXPECT_EQ(p.at(80, 59 + 17), kBlack);
}

TEST(KovaRender, PortraitPutsTheLandscapeDrawingInTheMiddle) {
    TempDir dir;
    const std::string input = Write(dir, "still.kva", kStill);
    const std::string out = (dir / "tall.png").string();
    // 320 x 240 in portrait is 240 x 320; the 4:3 drawing is 240 x 180, at y = (320 - 180) / 2.
    const auto r = RunCommand(KOVA_BINARY,
                              {"render", input, "-o", out, "--size", "320x240", "--portrait"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Picture p = ReadPng(out);
    ASSERT_EQ(p.width, 240);
    ASSERT_EQ(p.height, 320);
    EXPECT_TRUE(RowsAre(p, 0, 69, kGrey));
    EXPECT_TRUE(RowsAre(p, 250, 319, kGrey));
    // The two margins are 70 rows each, so 240 * 140 grey pixels is exactly their area; one more
    // would mean grey inside the drawing.
    EXPECT_EQ(Count(p, kGrey), 240 * 140);
}

TEST(KovaRender, JsonReportsTheDecode) {
    TempDir dir;
    const std::string input = Write(dir, "still.kva", kStill);
    const nlohmann::json j = RenderJson(input);
    std::set<std::string> keys;
    // Compared as a complete set, so adding, renaming or dropping a top-level key fails here and
    // this list has to change with it.
    for (const auto& [key, value] : j.items()) keys.insert(key);
    EXPECT_EQ(keys, (std::set<std::string>{"file_size", "screen", "drawing_size", "stride", "height",
                                           "bits_per_pixel", "background", "mono_ink", "anim_flags",
                                           "animated", "frame_rate", "timer_delay", "line_widths",
                                           "frames"}));
    EXPECT_EQ(j["file_size"], 10);
    EXPECT_EQ(j["screen"], nlohmann::json::parse("[160, 120]"));
    EXPECT_EQ(j["drawing_size"], nlohmann::json::parse("[160, 120]"));
    EXPECT_EQ(j["stride"], 160);
    EXPECT_EQ(j["height"], 120);
    EXPECT_EQ(j["bits_per_pixel"], 6);
    // 63 is the largest 6-bit value, six ones. It is also the value of the base64 digit "/", so
    // the four digits checked at the end stand for the first four pixels.
    EXPECT_EQ(j["background"], 63);
    EXPECT_EQ(j["mono_ink"], 0);
    EXPECT_EQ(j["anim_flags"], 0);
    EXPECT_EQ(j["animated"], false);
    EXPECT_EQ(j["frame_rate"], 0);
    EXPECT_EQ(j["timer_delay"], 250);
    EXPECT_EQ(j["line_widths"], nlohmann::json::parse("[1, 1, 2, 3]"));
    ASSERT_EQ(j["frames"].size(), 1u);
    EXPECT_EQ(j["frames"][0]["dirty"], nlohmann::json::parse("[0, 0, 159, 119]"));
    // 160 * 120 pixels of 6 bits are 14400 bytes, 19200 base64 digits; the white top-left
    // corner is all ones.
    const std::string pixels = j["frames"][0]["pixels"];
    EXPECT_EQ(pixels.size(), 19200u);
    EXPECT_EQ(pixels.substr(0, 4), "////");
}

TEST(KovaRender, JsonFollowsTheRequestedDepthAndRate) {
    TempDir dir;
    const std::string still = Write(dir, "still.kva", kStill);
    const std::string timed = Write(dir, "timed.kva", TimedDrawing());
    // One row per run. With an animation, `delay` is 1000 / rate with the fraction dropped (12
    // gives 83, 30 gives 33) and `frames` is two seconds' worth (12 gives 24). A rate of 0 goes
    // with a delay of 250 and one frame. Note that "--fps 1" is expected to yield rate 2, and that
    // --no-animation still reports the drawing as animated.
    struct Case { std::string input; std::vector<std::string> options; int bits, frames, rate, delay;
                  bool animated; std::size_t digits; };
    const Case cases[] = {
        // 2400 bytes at one bit a pixel, 4800 at two: 3200 and 6400 base64 digits.
        {still, {"--colour", "bw"}, 1, 1, 0, 250, false, 3200},
        {still, {"--colour", "gray"}, 2, 1, 0, 250, false, 6400},
        {timed, {}, 6, 24, 12, 83, true, 19200},
        {timed, {"--fps", "1"}, 6, 4, 2, 500, true, 19200},
        {timed, {"--fps", "30"}, 6, 60, 30, 33, true, 19200},
        {timed, {"--no-animation"}, 6, 1, 0, 250, true, 19200},
    };
    for (const Case& c : cases) {
        const nlohmann::json j = RenderJson(c.input, c.options);
        const std::string what = c.input + " " + (c.options.empty() ? "" : c.options[0]);
        EXPECT_EQ(j["bits_per_pixel"], c.bits) << what;
        EXPECT_EQ(j["frames"].size(), static_cast<std::size_t>(c.frames)) << what;
        EXPECT_EQ(j["frame_rate"], c.rate) << what;
        EXPECT_EQ(j["timer_delay"], c.delay) << what;
        EXPECT_EQ(j["animated"], c.animated) << what;
        EXPECT_EQ(j["frames"][0]["pixels"].get<std::string>().size(), c.digits) << what;
    }
}

// Renders the same drawing twice, as a GIF and as numbered PNG files, and requires the replayed
// GIF to match the PNGs frame by frame. Size and scale must be the same in both runs for the
// pixels to be comparable.
TEST(KovaRender, GifPlaysTheFramesAsTheScreenShowsThem) {
    TempDir dir;
    const std::string input = Write(dir, "timed.kva", TimedDrawing());
    const std::string out = (dir / "timed.gif").string();
    const std::string frames = (dir / "frames").string();
    const auto r = RunCommand(KOVA_BINARY, {"render", input, "-o", out, "--size", "160x160",
                                            "--scale", "2"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    ASSERT_EQ(RunCommand(KOVA_BINARY, {"render", input, "-o", (dir / "timed.png").string(), "--size",
                                       "160x160", "--scale", "2", "--frames", frames}).exit_code, 0);
    const Gif gif = ReadGif(out);
    EXPECT_EQ(gif.width, 320);
    EXPECT_EQ(gif.height, 320);
    EXPECT_TRUE(gif.loops_forever);
    ASSERT_EQ(gif.shown.size(), 24u);
    EXPECT_EQ(gif.first_left, 0);
    EXPECT_EQ(gif.first_top, 0);
    EXPECT_EQ(gif.first_width, 320);
    EXPECT_EQ(gif.first_height, 320);
    // Needed before the loop, because ReadGif adds a delay and a disposal mode just for images
    // that carry a control block.
    ASSERT_EQ(gif.delays.size(), 24u);
    for (int k = 0; k < 24; ++k) {
        // 1000 / 12 = 83 ms, to the nearest hundredth of a second; each picture stays.
        EXPECT_EQ(gif.delays[k], 8) << k;
        EXPECT_EQ(gif.disposals[k], DISPOSE_DO_NOT) << k;
        char name[32];
        // Frame files take the input's stem and a two-digit index from zero, so they run from
        // timed-00.png to timed-23.png.
        std::snprintf(name, sizeof name, "/timed-%02d.png", k);
        const Picture png = ReadPng(frames + name);
        ASSERT_EQ(png.width, 320);
        ASSERT_EQ(png.pixels, gif.shown[k].pixels) << "frame " << k;
    }
    // The top margin is 20 rows at 160 x 160 and doubles to 40 at scale 2.
    EXPECT_TRUE(RowsAre(gif.shown[0], 0, 39, kGrey));
    // The PNG named by -o holds the first frame, even when --frames writes them all.
    EXPECT_EQ(ReadPng((dir / "timed.png").string()).pixels, gif.shown[0].pixels);
}

// A single drawing draws its frames on --jobs threads: the same file with one thread or several.
TEST(KovaRender, ASingleDrawingsFramesAreTheSameOnAnyNumberOfThreads) {
    TempDir dir;
    const std::string input = Write(dir, "timed.kva", TimedDrawing());
    // Filled as GIF then JSON for each thread count, so even positions hold GIFs and odd ones
    // JSON, with the single-thread pair first.
    std::vector<std::string> outputs;
    for (const char* jobs : {"1", "2", "7"}) {
        for (const char* format : {"gif", "json"}) {
            const std::string out = (dir / (std::string("timed-") + jobs + "." + format)).string();
            const auto r = RunCommand(KOVA_BINARY, {"render", input, "-o", out, "--jobs", jobs});
            ASSERT_EQ(r.exit_code, 0) << r.err;
            std::ifstream in(out, std::ios::binary);
            outputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    // Empty files would compare equal, so the reference GIF has to hold something.
    ASSERT_FALSE(outputs[0].empty());
    // i % 2 picks the single-thread output of the same format: 4, the GIF from seven threads, is
    // compared with 0, and 5, its JSON, with 1.
    for (size_t i = 2; i < outputs.size(); ++i) EXPECT_EQ(outputs[i], outputs[i % 2]) << i;
}

// On a screen of a few pixels the drawing is fitted to nothing, or next to nothing: a frame's
// patch may lie wholly off the screen. The GIF still has one image a frame, each inside it.
TEST(KovaRender, AGifOnATinyScreenHasEveryFrameInsideTheScreen) {
    TempDir dir;
    const std::string input = Write(dir, "timed.kva", TimedDrawing());
    for (const std::string size : {"3x2", "1x1", "2x3"}) {
        SCOPED_TRACE(size);
        const std::string out = (dir / ("tiny-" + size + ".gif")).string();
        const auto r = RunCommand(KOVA_BINARY, {"render", input, "-o", out, "--size", size});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const Gif gif = ReadGif(out);
        // Reading one character for each side works because the sizes in this list have single
        // digits.
        const int width = size == "2x3" ? 3 : size[0] - '0';   // landscape lays 2 x 3 down
        const int height = size == "2x3" ? 2 : size[2] - '0';
        EXPECT_EQ(gif.width, width);
        EXPECT_EQ(gif.height, height);
        EXPECT_EQ(gif.shown.size(), 24u);
        for (const Picture& shown : gif.shown) {
            EXPECT_EQ(shown.width, width);
            EXPECT_EQ(shown.height, height);
        }
    }
}

// With one frame there is nothing to repeat, so the loop extension must be absent, and the one
// image must equal the PNG of the same drawing.
TEST(KovaRender, AStillDrawingGivesAOneImageGif) {
    TempDir dir;
    const std::string input = Write(dir, "still.kva", kStill);
    const std::string out = (dir / "still.gif").string();
    ASSERT_EQ(RunCommand(KOVA_BINARY, {"render", input, "-o", out}).exit_code, 0);
    const Gif gif = ReadGif(out);
    EXPECT_EQ(gif.width, 160);
    EXPECT_EQ(gif.height, 120);
    EXPECT_EQ(gif.shown.size(), 1u);
    EXPECT_FALSE(gif.loops_forever);
    const std::string png = (dir / "still.png").string();
    ASSERT_EQ(RunCommand(KOVA_BINARY, {"render", input, "-o", png}).exit_code, 0);
    EXPECT_EQ(ReadPng(png).pixels, gif.shown[0].pixels);
}

TEST(KovaRender, SeveralInputsGoIntoAFolderAndFailuresAreNamed) {
    TempDir dir;
    const std::string a = Write(dir, "a.kva", kStill);
    const std::string b = Write(dir, "b.kva", TimedDrawing());
    // Over the size limit, and placed between the two good inputs so the test shows that work goes
    // on after a failure.
    const std::string big = Write(dir, "big.kva", std::string(2000, 'x'));
    // Not created here, so the command has to make the folder itself when given several inputs.
    const std::string out = (dir / "out").string();
    const auto r = RunCommand(KOVA_BINARY, {"render", a, big, b, "-o", out, "--format", "json",
                                            "--jobs", "2"});
    // A failed input gives 1, distinct from the 2 that usage errors give, even though the other
    // files were written.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_NE(r.err.find(big), std::string::npos) << r.err;
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, (std::set<std::string>{"a.json", "b.json"}));
    EXPECT_EQ(nlohmann::json::parse(test::ReadWholeFile(out + "/a.json"))["frames"].size(), 1u);
    EXPECT_EQ(nlohmann::json::parse(test::ReadWholeFile(out + "/b.json"))["frames"].size(), 24u);
}

TEST(KovaRender, ASingleInputIntoAnExistingFolderIsNamedAfterTheInput) {
    TempDir dir;
    const std::string input = Write(dir, "still.kva", kStill);
    const std::string out = (dir / "out").string();
    // The folder must exist beforehand: that is what makes the command put a file inside it
    // instead of writing to that path. With neither an extension nor --format to go by, the result
    // is a PNG.
    std::filesystem::create_directory(out);
    const auto r = RunCommand(KOVA_BINARY, {"render", input, "-o", out});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(out)) {
        names.insert(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::set<std::string>{"still.png"});
    EXPECT_EQ(ReadPng(out + "/still.png").width, 160);
}

TEST(KovaRender, WrittenFilesGetTheUsualModeUnderTheUmask) {
    // A new file is made with mode 0666 less the umask, as any program's would be, not with the
    // 0600 of a temporary file.
    struct Case { mode_t umask; mode_t mode; };
    // Each mode is 0666 with the umask's bits removed: 0666 & ~027 is 0640. The row with umask 0
    // tells this rule apart from a fixed 0644.
    const Case cases[] = {{022, 0644}, {027, 0640}, {0, 0666}, {077, 0600}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.umask);
        // A fresh folder for each case makes the output files new; a file that already exists
        // would keep its old mode.
        TempDir dir;
        const std::string input = Write(dir, "still.kva", kStill);
        // The umask belongs to the whole process and is inherited by programs it starts. It is put
        // back right after the commands and before the first ASSERT, since a failed ASSERT returns
        // at once and would leave the changed mask for later tests.
        const mode_t previous = umask(c.umask);
        const auto single = RunCommand(KOVA_BINARY, {"render", input, "-o", (dir / "one.png").string()});
        const auto many = RunCommand(KOVA_BINARY, {"render", input, Write(dir, "b.kva", kStill), "-o",
                                                   (dir / "out").string(), "--format", "json"});
        umask(previous);
        ASSERT_EQ(single.exit_code, 0) << single.err;
        ASSERT_EQ(many.exit_code, 0) << many.err;
        // Covers both ways of writing: a single named file and several files in a folder.
        for (const std::string name : {"one.png", "out/still.json", "out/b.json"}) {
            struct stat info {};
            ASSERT_EQ(stat((dir / name).c_str(), &info), 0) << name;
            // The mask drops the file-type bits that st_mode also carries.
            EXPECT_EQ(info.st_mode & 0777, c.mode) << name;
        }
    }
}

TEST(KovaRender, UsageErrorsExitWithTwo) {
    TempDir dir;
    const std::string input = Write(dir, "still.kva", kStill);
    const std::string out = (dir / "x.png").string();
    // Each row has one thing wrong: a zero width, a size without a height, a scale out of range,
    // an unknown colour name, an unknown extension, two inputs for standard output, and
    // --frame-only with a GIF.
    const std::vector<std::vector<std::string>> cases{
        {"render", input, "-o", out, "--size", "0x120"},
        {"render", input, "-o", out, "--size", "160"},
        {"render", input, "-o", out, "--scale", "17"},
        {"render", input, "-o", out, "--colour", "sepia"},
        {"render", input, "-o", (dir / "x.bmp").string()},
        {"render", input, input, "-o", "-"},
        {"render", input, "-o", (dir / "x.gif").string(), "--frame-only"},
    };
    for (const auto& args : cases) {
        const auto r = RunCommand(KOVA_BINARY, args);
        EXPECT_EQ(r.exit_code, 2) << args[4] << " " << r.err;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

}  // namespace
}  // namespace kova
