// Text encodings: the program works in UTF-8; older language files come in GBK.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pv {

// True when `text` is well-formed UTF-8 (no overlong forms, no surrogates, nothing past U+10FFFF).
bool isValidUtf8(std::string_view text);

// Converts GBK text to UTF-8. A byte sequence that is not GBK becomes U+FFFD, so the result is
// always valid UTF-8.
std::string gbkToUtf8(std::string_view text);

// Returns `text` itself when it is valid UTF-8, otherwise its conversion from GBK.
std::string utf8OrGbkToUtf8(std::string_view text);

// The longest prefix of the UTF-8 `text` that holds at most `maxBytes` bytes and does not end
// inside a character.
std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes);

// The first `maxChars` characters of the UTF-8 `text`.
std::string_view utf8FirstChars(std::string_view text, std::size_t maxChars);

}  // namespace pv
