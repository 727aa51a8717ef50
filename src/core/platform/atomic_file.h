// Replacing a file without ever leaving it half written.
#pragma once

#include <string>
#include <string_view>

namespace pv {

// Writes `bytes` to a temporary file in the folder of `path` and renames it over `path`, so that
// `path` holds either its old content or the complete new one, whatever happens in between. A
// file that exists keeps its permission bits. Returns false (and leaves `path` as it was) when
// any step fails.
bool writeFileAtomically(const std::string& path, std::string_view bytes);

}  // namespace pv
