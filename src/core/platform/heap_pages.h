#pragma once

namespace pv {

// Large drawings fill a few hundred megabytes of fresh memory, and on a virtual machine every
// first touch of a small page is a costly trip to the host; the C library's allocator takes
// large pages only when told so before the program starts. This starts the program once more
// (the same file, arguments and environment) with that setting added, and on the second start
// puts the environment back as it was, so that programs started from here see what the user
// set. It returns when the setting is in force, when the user set the allocator's large pages
// either way, or when the program cannot be started again (it then runs as it is).
void restartWithLargePages(char** argv);

}  // namespace pv
