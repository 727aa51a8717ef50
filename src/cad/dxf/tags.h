// Group-code/value pairs ("tags") of a DXF file, read in one pass over the bytes.
//
// Both encodings come out the same way: the ASCII form (a code line, then a value line) and the
// binary form (a sentinel, then a code of one or two bytes and a typed value). Values are views
// into the caller's buffer; numbers of the ASCII form are parsed only when asked for.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace cad::dxf {

inline constexpr std::string_view kBinarySentinel{"AutoCAD Binary DXF\r\n\x1a\0", 22};

struct Tag {
    int code = -1;
    std::string_view text;  // ASCII value line (without its line end), or a binary string
    double realValue = 0;   // binary numbers come decoded
    std::int64_t intValue = 0;
    bool binaryNumber = false;

    double real() const;
    std::int64_t integer() const;
    // The text without surrounding blanks.
    std::string_view trimmed() const;
    bool is(int c, std::string_view word) const { return code == c && trimmed() == word; }
};

class TagReader {
public:
    explicit TagReader(std::string_view bytes);

    // Reads the next tag; false at the end of the data or at a malformed tag (see broken()).
    bool next(Tag& tag);
    // Makes the next call of next() give the last tag again.
    void pushBack() { pushed_ = true; }

    // Reading ends at byte `end` as at the end of the data (ASCII form); size() stays the
    // whole data's.
    void stopAt(std::size_t end) { end_ = std::min(end, data_.size()); }
    // Reading goes on from byte `at`, which starts a line (ASCII form).
    void startAt(std::size_t at) { pos_ = lineStart_ = std::min(at, data_.size()); }

    bool binary() const { return binary_; }
    // True when reading stopped at something that is not a tag (garbage or a cut-off file).
    bool broken() const { return broken_; }
    std::size_t offset() const { return pos_; }
    std::size_t size() const { return data_.size(); }
    std::string_view data() const { return data_; }
    // Where reading stands, for a message: "line N" (ASCII) or "byte N" (binary).
    std::string where() const;

private:
    bool nextAscii(Tag& tag);
    bool nextBinary(Tag& tag);
    bool line(std::string_view& out);

    std::string_view data_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;        // where ASCII reading ends
    std::size_t lineStart_ = 0;  // of the last ASCII line read
    bool binary_ = false;
    bool wideCodes_ = false;
    char lineEnd_ = '\n';
    bool pushed_ = false;
    bool broken_ = false;
    Tag last_;
};

// Parses a decimal number at the start of `s` (after blanks); `ok` says whether one was there.
double parseReal(std::string_view s, bool* ok = nullptr);
std::int64_t parseInt(std::string_view s, bool* ok = nullptr);

}  // namespace cad::dxf
