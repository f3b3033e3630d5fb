// Reading drawing files for the command-line tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace kova::tool {

// A failure the user can act on: the message names the file and the reason.
class ToolError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bytes of a drawing file (at most 1024), or a ToolError naming the file and the reason for a
// missing, unreadable or too large file.
std::vector<uint8_t> ReadDrawingFile(const std::string& path);

// A drawing text is far shorter than this.
constexpr std::size_t kMaxTextBytes = 1 << 20;

// The bytes of a drawing text, or a ToolError naming the file and the reason for a missing,
// unreadable or non-regular file or one over kMaxTextBytes. Never waits on a FIFO or a device.
std::string ReadTextFile(const std::string& path);

}  // namespace kova::tool
