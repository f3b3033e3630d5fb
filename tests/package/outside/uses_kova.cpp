// Uses each installed library once: authoring compiles a text, the decoder fits the drawing and
// the player decodes it. Exits non-zero, saying what differed, when any result is not as expected.
#include <authoring/authoring.h>
#include <decoder.h>
#include <player/player.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <iostream>
#include <string>
#include <vector>

namespace {

int failures = 0;

void Expect(bool ok, const std::string& what) {
    if (!ok) {
        std::cerr << "uses_kova: " << what << "\n";
        ++failures;
    }
}

}  // namespace

int main() {
    // The stroke (2, 5) (9, 5) and the circle at (7, 7) of diameter 4, in the smallest header.
    const std::vector<uint8_t> bytes = kova::tool::CompileText(
        "header colour_mode=3\n"
        "Stroke points=(2, 5) (9, 5)\n"
        "Shape shape_type=Circle x=7 y=7 diameter=4\n");
    Expect(bytes == std::vector<uint8_t>{0xC0, 0x00, 0x00, 0x00, 0x00, 0x25, 0x95, 0xF4, 0x3B, 0xA0},
           "CompileText gives other bytes");
    Expect(kova::tool::CompileText(kova::tool::DecompileDrawing(bytes, "ten.kva").text) == bytes,
           "the decompiled text does not compile back");
    try {
        kova::tool::CompileText("header\nStroke points=(1, 1)\nShape shape_type=Dot x=200 y=1\n");
        Expect(false, "a coordinate over its width compiles");
    } catch (const kova::tool::TextError& error) {
        Expect(error.pos.line == 3 && error.pos.column == 24, "the fault is not placed at 3:24");
    }

    // Without a layout block the drawing is 4:3, as a 160 x 120 target is.
    uint16_t width = 160;
    uint16_t height = 120;
    kova::DrawingHeader header{};
    const auto state = std::make_unique<kova::DecoderState>();
    kova::InitDecoderState(*state);
    kova::PrepareDrawing(*state, bytes.data(), static_cast<uint16_t>(bytes.size()), 1, width, height,
                         header);
    Expect(width == 160 && height == 120, "PrepareDrawing fits another size");

    kova::FileBuffer file{};
    std::memcpy(file.data, bytes.data(), bytes.size());
    file.length = static_cast<int>(bytes.size());
    const kova::DecodeSettings settings{&file, {160, 120}, false, {{1, 2, 3, 4}, 3, 3, 21, 5, 0},
                                        true, 0, kova::kDefaultTimerDelay};
    kova::FrameTable table;
    const kova::DecodeOutcome outcome = kova::DecodeDrawing(settings, table);
    Expect(outcome.installed && table.count() == 1, "DecodeDrawing does not install one frame");
    Expect(outcome.drawing.width == 160 && outcome.drawing.height == 120,
           "DecodeDrawing fits another size");
    return failures == 0 ? 0 : 1;
}
