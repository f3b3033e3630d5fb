// Drawing targets: the display area of a window, frame images, and a memory context that draws
// into whichever image is selected into it. Every target is a block of opaque 0xFFRRGGBB pixels
// that its backend owns; the drawing operations themselves are the same everywhere.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace kova::ui {

struct Colour {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    friend bool operator==(const Colour&, const Colour&) = default;
};

// Right and bottom are exclusive.
struct Rect {
    int left, top, right, bottom;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    friend bool operator==(const Rect&, const Rect&) = default;
};

struct Size {
    int width, height;
};

// Pixels of one target: rows row_pixels apart, each pixel 0xFFRRGGBB.
struct PixelBuffer {
    uint32_t* bits = nullptr;
    int width = 0;
    int height = 0;
    int row_pixels = 0;
};

uint32_t PackColour(Colour colour);
Colour UnpackColour(uint32_t pixel);

// A picture that ships with the program: icons and the banner.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Colour> pixels;   // width * height, row by row
};

struct Icon {
    Picture big;     // 32 x 32
    Picture small;   // 16 x 16
};

// An image in the display's format, made by the backend.
class Image {
public:
    virtual ~Image() = default;
    virtual PixelBuffer Pixels() = 0;
};

// Drawing operations over one target. Everything is clipped to the target, as a screen clips.
class DeviceContext {
public:
    explicit DeviceContext(PixelBuffer target = {}) : target_(target) {}
    virtual ~DeviceContext() = default;

    void FillRect(const Rect& rect, Colour colour);
    void SetPixel(int x, int y, Colour colour);
    Colour GetPixel(int x, int y) const;   // black outside the target
    // Copies width x height pixels from (source_x, source_y) of source to (x, y) of this target.
    void CopyFrom(int x, int y, int width, int height, const DeviceContext& source, int source_x,
                  int source_y);
    // Draws a picture with its top-left corner at (x, y).
    void DrawPicture(int x, int y, const Picture& picture);

protected:
    PixelBuffer target_;
};

// A context of its own that draws into the image selected into it, or nowhere.
class MemoryContext : public DeviceContext {
public:
    // Makes image (or none) the drawing target; returns the image that was selected before.
    Image* Select(Image* image);
    Image* Selected() const { return selected_; }

private:
    Image* selected_ = nullptr;
};

// A font as the program asks for it; the backend picks the nearest face it has.
struct FontRequest {
    int height;                    // cell height in pixels
    int weight;                    // 100 thin .. 900 black; 400 regular
    bool italic;
    std::vector<std::string> faces;   // in order of preference
    // An edit's text that would not fit its box at this height is shown smaller, as large as
    // fits, so that the whole text is always seen.
    bool fit_to_box = false;
};

}  // namespace kova::ui
