// A dialog described as data: its caption, size and controls in tab order, positions in dialog
// units. Both backends build their windows from it, and the data exchange finds radio groups in it.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace kova::ui {

enum class ControlKind : uint8_t {
    DefaultButton,   // the button Enter presses
    PushButton,
    Edit,
    Label,
    Frame,           // a black frame; the viewer draws into it
    GroupBox,
    Radio,           // an automatic radio button: clicking checks it and clears its group
    Picture,         // shows a bitmap and takes its size
};

enum ControlStyle : uint32_t {
    StartsGroup = 1u << 0,   // begins a new group; the group runs to the next control that begins one
    ReadOnly = 1u << 1,
    DigitsOnly = 1u << 2,
    Border = 1u << 3,
    AlignRight = 1u << 4,
};

struct ControlTemplate {
    int id;                  // -1 for labels and frames the code never addresses
    ControlKind kind;
    const char* caption;
    int x, y, width, height; // dialog units
    uint32_t style;          // ControlStyle bits
};

// A key combination that acts as a click on a control, written as "Ctrl+O".
struct Accelerator {
    const char* keys;
    int id;
};

struct DialogTemplate {
    const char* caption;
    int width, height;       // dialog units
    std::span<const ControlTemplate> controls;
    std::span<const Accelerator> accelerators{};
};

// Pixels of a position or size in dialog units: a horizontal unit is a quarter of the 6-pixel base
// width, a vertical unit an eighth of the 12-pixel base height; fractions are cut off.
struct PixelBox {
    int x, y, width, height;
};
PixelBox DialogUnitsToPixels(int x, int y, int width, int height);

const ControlTemplate* FindControl(const DialogTemplate& dialog, int id);

// The radio buttons of the group that holds control id, in template order. A group runs from a
// control that starts one to the next such control.
std::vector<int> RadioGroup(const DialogTemplate& dialog, int id);

}  // namespace kova::ui
