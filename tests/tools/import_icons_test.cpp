// The import measured on a fixed sample of real icons, as benchmarks/import_agreement.py measures
// whole icon themes: each icon's drawing is rendered by kova at 160 x 120 (a 120-pixel frame) and
// compared with the icon rasterised by rsvg-convert at the frame's size.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <filesystem>

#include "support/run_command.h"

namespace kova::tool {
namespace {

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // over white
};

Picture ReadPng(const std::filesystem::path& path) {
    Picture out;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
    image.format = PNG_FORMAT_RGBA;
    std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) return out;
    out.width = int(image.width), out.height = int(image.height);
    for (std::size_t i = 0; i < rgba.size(); i += 4) {
        for (int c = 0; c < 3; ++c) out.rgb.push_back(uint8_t((rgba[i + c] * rgba[i + 3] + 255 * (255 - rgba[i + 3]) + 127) / 255));
    }
    return out;
}

// The share of pixels that both pictures call ink, or both background. Ink is a colour that the
// drawing's 64 colours would not show as white: some channel below 213.
double Agreement(const Picture& a, const Picture& b) {
    const auto ink = [](const uint8_t* p) { return p[0] < 213 || p[1] < 213 || p[2] < 213; };
    long agree = 0;
    for (std::size_t i = 0; i < a.rgb.size(); i += 3) agree += ink(&a.rgb[i]) == ink(&b.rgb[i]);
    return double(agree) / (a.rgb.size() / 3);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

void CheckSample(const std::string& theme, const std::vector<std::string>& icons, double goal) {
    const std::filesystem::path root = "/usr/share/icons/" + theme + "/scalable";
    if (!std::filesystem::exists(root)) GTEST_SKIP() << root << " is missing (scripts/setup.sh installs its icon theme)";
    if (test::RunCommand("/bin/sh", {"-c", "command -v rsvg-convert"}).exit_code != 0) {
        GTEST_SKIP() << "rsvg-convert is missing (scripts/setup.sh installs librsvg2-bin)";
    }
    test::TempDir dir;
    std::vector<double> agreements;
    for (const std::string& icon : icons) {
        const std::filesystem::path svg = root / icon;
        const auto imported = test::RunCommand(KOVA_BINARY, {"import", svg.string(), "-o", (dir / "icon.kva").string()});
        ASSERT_EQ(imported.exit_code, 0) << imported.err;
        EXPECT_LE(std::filesystem::file_size(dir / "icon.kva"), 1024u) << icon;
        const auto rendered = test::RunCommand(KOVA_BINARY, {"render", (dir / "icon.kva").string(), "-o",
                                                             (dir / "frame.png").string(), "--frame-only"});
        ASSERT_EQ(rendered.exit_code, 0) << rendered.err;
        const Picture frame = ReadPng(dir / "frame.png");
        ASSERT_EQ(frame.width, 120) << icon;
        ASSERT_EQ(frame.height, 120) << icon;
        const auto raster = test::RunCommand("rsvg-convert", {"-w", "120", "-h", "120", svg.string(), "-o",
                                                              (dir / "icon.png").string()});
        ASSERT_EQ(raster.exit_code, 0) << raster.err;
        const Picture art = ReadPng(dir / "icon.png");
        ASSERT_EQ(art.rgb.size(), frame.rgb.size()) << icon;
        agreements.push_back(Agreement(art, frame));
        EXPECT_GT(agreements.back(), goal - 0.15) << icon;
    }
    EXPECT_GE(Median(agreements), goal);
}

// The goal for colour icons is a median of 90 %, which the whole theme reaches at this size (about
// 90.7 %, benchmarks/import_agreement.py); these eight, chosen before it was measured, are harder
// (88 %): the check holds what they reach.
TEST(ImportIcons, ColourIconsAgreeNearlyNineTimesInTenOnTheMedian) {
    CheckSample("Tango", {"places/folder.svg", "apps/internet-web-browser.svg", "actions/edit-copy.svg",
                          "devices/computer.svg", "mimetypes/text-x-generic.svg", "status/weather-clear.svg",
                          "actions/go-home.svg", "emblems/emblem-favorite.svg"},
                0.87);
}

TEST(ImportIcons, SymbolicIconsAgreeNineteenTimesInTwentyOnTheMedian) {
    CheckSample("Adwaita", {"places/folder-symbolic.svg", "actions/edit-copy-symbolic.svg",
                            "devices/computer-symbolic.svg", "status/weather-clear-symbolic.svg",
                            "actions/go-home-symbolic.svg", "emblems/emblem-favorite-symbolic.svg",
                            "status/battery-level-50-symbolic.svg", "actions/system-search-symbolic.svg"},
                0.95);
}

}  // namespace
}  // namespace kova::tool
