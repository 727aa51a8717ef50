/*
 * Reads DXF group-code/value pairs from either encoding into Tag values that view the caller's
 * buffer. The TagReader constructor detects the binary sentinel, the width of binary codes, a
 * UTF-8 byte order mark and CR-only line ends. next() gives back a pushed-back tag or dispatches
 * to nextAscii or nextBinary, which advance pos_ and set broken_ on malformed data, after which
 * next() keeps returning false. ASCII numbers stay text until parseReal or parseInt is asked for
 * them; binary values are decoded at once, sized by kindOf's code ranges.
 */
#include "tags.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace cad::dxf {

namespace {

// Form feed counts as blank too; trim, both parsers and the code-line check all use this one set.
bool blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

enum class Kind { String, Real, Int16, Int32, Int64, Bool, Chunk };

// Value kinds of the binary form, by group code.
Kind kindOf(int code) {
    if (code >= 0 && code <= 9) return Kind::String;
    if (code >= 10 && code <= 59) return Kind::Real;
    if (code >= 60 && code <= 79) return Kind::Int16;
    if (code >= 90 && code <= 99) return Kind::Int32;
    if (code >= 110 && code <= 149) return Kind::Real;
    if (code >= 160 && code <= 169) return Kind::Int64;
    if (code >= 170 && code <= 179) return Kind::Int16;
    if (code >= 210 && code <= 239) return Kind::Real;
    if (code >= 270 && code <= 289) return Kind::Int16;
    if (code >= 290 && code <= 299) return Kind::Bool;
    if (code >= 310 && code <= 319) return Kind::Chunk;
    if (code >= 370 && code <= 389) return Kind::Int16;
    if (code >= 400 && code <= 409) return Kind::Int16;
    if (code >= 420 && code <= 429) return Kind::Int32;
    if (code >= 440 && code <= 459) return Kind::Int32;
    if (code >= 460 && code <= 469) return Kind::Real;
    if (code == 1004) return Kind::Chunk;
    if (code >= 1010 && code <= 1059) return Kind::Real;
    if (code >= 1060 && code <= 1070) return Kind::Int16;
    if (code == 1071) return Kind::Int32;
    return Kind::String;
}

template <class T>
T load(const char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);  // the file is little-endian, as is every machine we build for
    return v;
}

}  // namespace

// from_chars rejects a leading '+', so it is skipped by hand; text after the number is ignored, so
// " +1.5e3x" gives 1500 with ok true, and a failed parse gives 0.
double parseReal(std::string_view s, bool* ok) {
    std::size_t i = 0;
    while (i < s.size() && blank(s[i])) ++i;
    if (i < s.size() && s[i] == '+') ++i;
    double v = 0;
    auto [p, ec] = std::from_chars(s.data() + i, s.data() + s.size(), v);
    bool good = ec == std::errc() && p != s.data() + i;
    if (ok) *ok = good;
    return good ? v : 0.0;
}

std::int64_t parseInt(std::string_view s, bool* ok) {
    std::size_t i = 0;
    while (i < s.size() && blank(s[i])) ++i;
    if (i < s.size() && s[i] == '+') ++i;
    std::int64_t v = 0;
    auto [p, ec] = std::from_chars(s.data() + i, s.data() + s.size(), v);
    bool good = ec == std::errc() && p != s.data() + i;
    // "2.9" first parses as the integer 2 stopped at '.', then is re-read as a real and truncated
    // to 2; a real beyond ±9e18 gives 0 with ok still true.
    if (good && p < s.data() + s.size() && (*p == '.' || *p == 'e' || *p == 'E')) {
        // Some writers put integers as "1.0".
        double d = parseReal(s, &good);
        v = (good && d > -9e18 && d < 9e18) ? static_cast<std::int64_t>(d) : 0;
    }
    if (ok) *ok = good;
    return good ? v : 0;
}

std::string TagReader::where() const {
    // The ASCII line number is found by counting line ends before the last line read, a scan over
    // the whole prefix.
    if (binary_) return "byte " + std::to_string(std::min(pos_, data_.size()));
    std::size_t end = std::min(lineStart_, data_.size());
    std::size_t line = 1;
    for (std::size_t i = 0; i < end; ++i) line += data_[i] == lineEnd_;
    return "line " + std::to_string(line);
}

double Tag::real() const {
    return binaryNumber ? realValue : parseReal(text);
}

std::int64_t Tag::integer() const {
    return binaryNumber ? intValue : parseInt(text);
}

std::string_view Tag::trimmed() const {
    return trim(text);
}

TagReader::TagReader(std::string_view bytes) : data_(bytes), end_(bytes.size()) {
    if (data_.size() >= kBinarySentinel.size() &&
        data_.substr(0, kBinarySentinel.size()) == kBinarySentinel) {
        binary_ = true;
        pos_ = kBinarySentinel.size();
        // The first tag is (0, "SECTION"): with two-byte codes its second byte is zero.
        wideCodes_ = pos_ + 1 < data_.size() && data_[pos_ + 1] == '\0';
    } else {
        if (data_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = 3;
        // Lines ended by CR alone (old Macintosh writers).
        std::string_view head = data_.substr(0, 4096);
        if (head.find('\n') == std::string_view::npos && head.find('\r') != std::string_view::npos)
            lineEnd_ = '\r';
    }
}

bool TagReader::next(Tag& tag) {
    // last_ changes only on a successful read, so a pushBack after a failed next() replays the tag
    // before it; a pushed tag is given even once broken_ is set.
    if (pushed_) {
        pushed_ = false;
        tag = last_;
        return true;
    }
    if (broken_) return false;
    bool ok = binary_ ? nextBinary(tag) : nextAscii(tag);
    if (ok) last_ = tag;
    return ok;
}

bool TagReader::line(std::string_view& out) {
    // end_ is where stopAt cut the data, so a second reader's part ends there like the end of the
    // file.
    if (pos_ >= end_) return false;
    lineStart_ = pos_;
    const char* start = data_.data() + pos_;
    std::size_t left = end_ - pos_;
    const void* nl = std::memchr(start, lineEnd_, left);
    std::size_t len = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - start) : left;
    pos_ += nl ? len + 1 : len;
    // A CR before the line end is dropped, so CRLF files give the same values as LF files.
    if (len > 0 && start[len - 1] == '\r') --len;
    out = std::string_view(start, len);
    return true;
}

bool TagReader::nextAscii(Tag& tag) {
    std::string_view codeLine;
    int code = 0;
    for (;;) {
        if (!line(codeLine)) return false;
        const char* p = codeLine.data();
        const char* e = p + codeLine.size();
        while (p < e && (*p == ' ' || *p == '\t')) ++p;
        // Blank lines between tags are tolerated; real files end with one now and then.
        if (p == e) continue;
        int digits = 0;
        code = 0;
        // More than six digits leave p short of e and so break the file, as does a line with no
        // digits, a sign, or text after the code.
        while (p < e && *p >= '0' && *p <= '9' && digits < 6) {
            code = code * 10 + (*p - '0');
            ++p;
            ++digits;
        }
        while (p < e && blank(*p)) ++p;
        // 1071 is the highest code kindOf maps.
        if (digits == 0 || p != e || code > 1071) {
            broken_ = true;
            return false;
        }
        break;
    }
    std::string_view value;
    if (!line(value)) {
        broken_ = true;  // a code without its value: the file is cut off
        return false;
    }
    tag.code = code;
    tag.text = value;
    tag.binaryNumber = false;
    return true;
}

bool TagReader::nextBinary(Tag& tag) {
    // need measures against data_.size() and not end_, so stopAt does not limit the binary form.
    auto need = [&](std::size_t n) {
        if (data_.size() - pos_ < n) {
            broken_ = true;
            return false;
        }
        return true;
    };
    // Running out exactly at a tag boundary ends reading without marking the file broken.
    if (pos_ >= data_.size()) return false;
    int code;
    if (wideCodes_) {
        if (!need(2)) return false;
        code = load<std::uint16_t>(data_.data() + pos_);
        pos_ += 2;
    } else {
        code = static_cast<unsigned char>(data_[pos_++]);
        // The one-byte code 255 is an escape: the real code follows in two bytes.
        if (code == 255) {
            if (!need(2)) return false;
            code = load<std::uint16_t>(data_.data() + pos_);
            pos_ += 2;
        }
    }
    tag.code = code;
    tag.binaryNumber = true;
    tag.text = {};
    tag.realValue = 0;
    tag.intValue = 0;
    const char* p = data_.data() + pos_;
    switch (kindOf(code)) {
        case Kind::String: {
            const void* z = std::memchr(p, '\0', data_.size() - pos_);
            if (!z) {
                broken_ = true;
                return false;
            }
            std::size_t len = static_cast<std::size_t>(static_cast<const char*>(z) - p);
            tag.text = std::string_view(p, len);
            // Strings and chunks clear binaryNumber, so real() and integer() parse their text like
            // ASCII values.
            tag.binaryNumber = false;
            pos_ += len + 1;
            return true;
        }
        case Kind::Real:
            if (!need(8)) return false;
            tag.realValue = load<double>(p);
            // A binary real also gives its truncated integer, or 0 beyond ±9e18.
            tag.intValue = (tag.realValue > -9e18 && tag.realValue < 9e18)
                               ? static_cast<std::int64_t>(tag.realValue)
                               : 0;
            pos_ += 8;
            return true;
        case Kind::Int16:
            if (!need(2)) return false;
            tag.intValue = load<std::int16_t>(p);
            pos_ += 2;
            break;
        case Kind::Int32:
            if (!need(4)) return false;
            tag.intValue = load<std::int32_t>(p);
            pos_ += 4;
            break;
        case Kind::Int64:
            if (!need(8)) return false;
            tag.intValue = load<std::int64_t>(p);
            pos_ += 8;
            break;
        case Kind::Bool:
            if (!need(1)) return false;
            tag.intValue = static_cast<unsigned char>(*p);
            pos_ += 1;
            break;
        case Kind::Chunk: {
            if (!need(1)) return false;
            // A chunk is a length byte and then that many bytes, at most 255.
            std::size_t len = static_cast<unsigned char>(*p);
            if (!need(1 + len)) return false;
            tag.text = std::string_view(p + 1, len);
            tag.binaryNumber = false;
            pos_ += 1 + len;
            return true;
        }
    }
    // Integer kinds reach here and give their value as a real too; Int16 and Int32 are
    // sign-extended, Bool gives 0 to 255.
    tag.realValue = static_cast<double>(tag.intValue);
    return true;
}

}  // namespace cad::dxf
