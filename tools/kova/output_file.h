// Output files written whole or not at all.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kova::tool {

// Writes bytes to a temporary file beside path and renames it into place, so that a failure
// leaves no half-written file; "-" writes to standard output. Throws ToolError naming the path.
void WriteOutputFile(const std::string& path, std::string_view bytes);
void WriteOutputFile(const std::string& path, const std::vector<uint8_t>& bytes);

// Reads the process's file permissions once; call it before several threads write outputs.
void PrepareOutputFiles();

}  // namespace kova::tool
