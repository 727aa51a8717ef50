// Whether this is a build under the address sanitizer. Such builds take every record and bulk
// block from the general allocator, which the sanitizer watches, so that memory used after it
// was freed is caught; the other builds keep pools and map blocks themselves.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define PLOTVANE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PLOTVANE_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef PLOTVANE_ADDRESS_SANITIZER
#define PLOTVANE_ADDRESS_SANITIZER 0
#endif

namespace cad {
inline constexpr bool kAddressSanitizer = PLOTVANE_ADDRESS_SANITIZER != 0;
}  // namespace cad
