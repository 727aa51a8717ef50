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
// A block starts on a large page. Without `fill` it is backed page by page as it is touched.
char* bulkAllocate(std::size_t bytes, bool fill = true);
void bulkFree(char* block, std::size_t bytes);

// Frees a block of bulkAllocate by handing its memory, which is backed already, to the records
// made next (records.h); what they cannot take is given back. Records then fill memory the
// program has in hand instead of asking the system for more. What they have not used by the
// next bulkRecordsDone() goes back to the system then.
void bulkToRecords(char* block, std::size_t bytes);
void bulkRecordsDone();

namespace detail {
// Takes the large page at `page` (aligned, backed, no longer used by anyone) as room for
// records; false when the records keep no such room (the sanitizer builds).
bool takeRecordRoom(char* page);
// The pages taken and not used since, each given back with `free`.
void dropRecordRoom(void (*free)(char* page));
}  // namespace detail

}  // namespace cad
