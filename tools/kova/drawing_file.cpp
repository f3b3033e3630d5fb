/*
 * Reads a command's input whole into memory and turns the status a reader returns into a
 * ToolError, so callers get either the complete bytes or an exception.
 */
#include "drawing_file.h"

#include "player/player.h"

namespace kova::tool {

std::vector<uint8_t> ReadDrawingFile(const std::string& path) {
    // The player's file rules, so that the tool reads exactly the bytes the viewer decodes.
    FileBuffer buffer;
    const LoadResult loaded = LoadDrawingFile(path, buffer);
    if (loaded.status == LoadStatus::NoFile) throw ToolError("no drawing file given");
    if (loaded.status != LoadStatus::Loaded) throw ToolError(loaded.message);
    // Copied out, since the buffer ends with this call.
    return {buffer.data, buffer.data + buffer.length};
}

std::string ReadTextFile(const std::string& path) {
    std::string text;
    const FileRead result = ReadRegularFile(path, kMaxTextBytes, text);
    if (result.too_large) {
        throw ToolError(path + ": larger than the " + std::to_string(kMaxTextBytes) +
                        "-byte (1 MB) limit of a drawing text");
    }
    // An empty failed_step is what marks the read as successful.
    if (!result.failed_step.empty()) throw ToolError(path + ": " + result.reason);
    return text;
}

}  // namespace kova::tool
