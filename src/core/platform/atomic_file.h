// Replacing a file without ever leaving it half written.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace pv {

// Writes `bytes` to a temporary file in the folder of `path` and renames it over `path`, so that
// `path` holds either its old content or the complete new one, whatever happens in between. A
// file that exists keeps its permission bits; a link is followed and the file behind it
// replaced. Returns false (and leaves `path` as it was) when any step fails, and then puts a
// short English reason into `reason` when given (e.g. "read-only file").
//
// Refused without touching anything: an existing target that is not a regular file (a folder,
// a device, a pipe), and one with no write permission bit at all (its mode, not access(), which
// always allows root).
//
// The temporary file is named "<name>.tmp-<process id>-XXXXXX". Each write first removes the
// temporaries of its own target left by processes that are no longer alive, and a SIGINT,
// SIGTERM or SIGHUP that arrives during a write removes the temporary before the signal takes
// its usual course.
bool writeFileAtomically(const std::string& path, std::string_view bytes,
                         std::string* reason = nullptr);

// The same with the bytes made while they are written: `produce` hands every piece in order to
// the `put` it is given, and returns false to give the write up (the target then stays as it
// was, and `reason` is left alone). `put` returns false once writing failed; `produce` should
// stop then. A large text need never be held whole this way.
using BytesPut = std::function<bool(std::string_view)>;
bool writeFileAtomicallyFrom(const std::string& path,
                             const std::function<bool(const BytesPut& put)>& produce,
                             std::string* reason = nullptr);

namespace detail {
// Called after the bytes are in the temporary file and before the rename; tests use it to stop
// a write half way.
extern void (*atomicWriteBeforeRename)();
}  // namespace detail

}  // namespace pv
