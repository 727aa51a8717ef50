// Whole-file reads and replacing writes for the library and the simulator.
#pragma once

#include <string>
#include <string_view>

namespace controller::detail {

// False (and `bytes` empty) when `path` is not a readable regular file.
bool readAll(const std::string& path, std::string& bytes);
// Writes through a temporary file in the same folder and a rename: `path` holds its old content
// or the whole new one, never a part.
bool writeAtomically(const std::string& path, std::string_view bytes);

}  // namespace controller::detail
