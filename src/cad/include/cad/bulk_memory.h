// Memory that a large drawing fills at once.
#pragma once

#include <cstddef>

namespace cad {

// Asks the system to back [p, p + bytes) with memory now, in large pages where it can. A large
// drawing fills hundreds of megabytes in one go, and taking them from the system page by page,
// as each is first touched, costs more time than filling them. Only whole pages inside the range
// are affected; nothing happens (and nothing goes wrong) where the system cannot do it.
void prefault(void* p, std::size_t bytes);

// Asks for [p, p + bytes) to be backed by large pages as it is first touched, without touching
// it now: for room reserved ahead that may stay partly unused. Only whole large pages inside the
// range are affected.
void preferLargePages(void* p, std::size_t bytes);

// A block of `bytes` straight from the system, filled at once, and its return: freeing it gives
// the memory back at once, where a freed block of the general allocator stays with the program.
// Null when the system has none. (The sanitizer builds use the general allocator, which they
// watch.)
char* bulkAllocate(std::size_t bytes);
void bulkFree(char* block, std::size_t bytes);

}  // namespace cad
