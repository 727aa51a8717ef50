// Names in a DXF file: bytes in the drawing's code page (older files) or UTF-8 (newer ones),
// with \U+XXXX escapes for characters the code page lacks.
#pragma once

#include <string>
#include <string_view>

namespace cad::dxf {

class TextDecoder {
public:
    TextDecoder() = default;
    ~TextDecoder();
    TextDecoder(const TextDecoder&) = delete;
    TextDecoder& operator=(const TextDecoder&) = delete;

    // "$DWGCODEPAGE" value, e.g. "ANSI_936". Unknown names leave the text as it is.
    void setCodePage(std::string_view name);
    // Files of version AC1021 and later are UTF-8 whatever the code page says.
    void setUtf8(bool utf8) { utf8_ = utf8; }

    // The name as UTF-8.
    std::string decode(std::string_view raw);

private:
    std::string codePage_ = "CP1252";  // iconv name (the format's default); empty = none known
    bool codePageGiven_ = false;
    bool utf8_ = false;
    void* iconv_ = nullptr;  // opened on first need
    bool iconvFailed_ = false;
};

// Replaces every \U+XXXX escape by the character's UTF-8 bytes.
std::string expandUnicodeEscapes(std::string_view s);
// True when `s` is well-formed UTF-8.
bool validUtf8(std::string_view s);

}  // namespace cad::dxf
