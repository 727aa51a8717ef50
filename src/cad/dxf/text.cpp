/*
 * Turns raw DXF text bytes into UTF-8 and expands the \M+nXXXX and \U+XXXX escapes. setCodePage
 * records which iconv code page applies, and decode converts each string with one iconv descriptor
 * that it opens lazily, keeps and resets. When no conversion applies, bytes that are not valid
 * UTF-8 become '?'. Escapes are expanded only after the bytes are UTF-8, multibyte ones first.
 */
#include "text.h"

#include <iconv.h>

#include <cctype>
#include <cstring>

namespace cad::dxf {

namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void appendUtf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

bool ascii(std::string_view s) {
    for (unsigned char c : s)
        if (c >= 0x80) return false;
    return true;
}

// Keeps the valid UTF-8 sequences of `s` and puts '?' for every other byte.
std::string sanitize(std::string_view s) {
    std::string out;
    std::size_t i = 0;
    while (i < s.size()) {
        std::size_t n = 1;
        while (n <= 4 && i + n <= s.size() && !validUtf8(s.substr(i, n))) ++n;
        if (n <= 4 && i + n <= s.size()) {
            out.append(s.substr(i, n));
            i += n;
        } else {
            out += '?';
            ++i;
        }
    }
    return out;
}

// Bytes of one character in the code page `cp` as UTF-8; empty when iconv cannot convert them.
std::string convertOne(const char* cp, const char* bytes, std::size_t n) {
    // Opens and closes a descriptor for each escape, so a failed open or a failed conversion only
    // leaves the escape as literal text.
    iconv_t cd = iconv_open("UTF-8", cp);
    if (cd == reinterpret_cast<iconv_t>(-1)) return {};
    char in[4];
    std::memcpy(in, bytes, n);
    char out[16];
    char* src = in;
    char* dst = out;
    std::size_t srcLeft = n, dstLeft = sizeof out;
    std::size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    // A partial conversion counts as failure, so the caller copies the eight escape characters
    // unchanged.
    if (rc == static_cast<std::size_t>(-1) || srcLeft != 0) return {};
    return std::string(out, sizeof out - dstLeft);
}

// \M+nXXXX: a double-byte character XXXX of code page n (1 Japanese, 2 traditional Chinese,
// 3 Korean, 4 Johab, 5 simplified Chinese), as older files write characters outside their own
// code page.
std::string expandMultibyteEscapes(std::string_view s) {
    static const char* const pages[] = {"CP932", "BIG5", "CP949", "JOHAB", "GBK"};
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        // The escape is exactly eight characters: backslash, M, plus, one page digit and four hex
        // digits; the digit picks pages[digit - '1'].
        if (s[i] == '\\' && i + 8 <= s.size() && (s[i + 1] == 'M' || s[i + 1] == 'm') &&
            s[i + 2] == '+' && s[i + 3] >= '1' && s[i + 3] <= '5') {
            int h[4];
            bool good = true;
            for (int k = 0; k < 4; ++k) good = good && (h[k] = hexValue(s[i + 4 + k])) >= 0;
            if (good) {
                // The four hex digits form a lead byte and a trail byte, most significant first.
                char bytes[2] = {static_cast<char>(h[0] * 16 + h[1]),
                                 static_cast<char>(h[2] * 16 + h[3])};
                std::string ch = convertOne(pages[s[i + 3] - '1'], bytes, 2);
                if (!ch.empty()) {
                    out += ch;
                    i += 8;
                    continue;
                }
            }
        }
        out += s[i++];
    }
    return out;
}

}  // namespace

bool validUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t n;
        unsigned cp;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            return false;
        }
        // The n continuation bytes sit at i+1..i+n, so i+n must be a valid index; a lead byte with
        // too few bytes after it makes the string invalid.
        if (i + n >= s.size()) return false;
        for (std::size_t k = 1; k <= n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        // Rejects overlong forms, values past U+10FFFF and surrogates: C0 80 gives cp 0 with n ==
        // 1 and is refused.
        if ((n == 1 && cp < 0x80) || (n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

std::string expandUnicodeEscapes(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        // Exactly four hex digits follow "\U+", so the escape is seven characters and can only
        // reach U+FFFF. "\U+00E9" becomes C3 A9.
        if (s[i] == '\\' && i + 7 <= s.size() && (s[i + 1] == 'U' || s[i + 1] == 'u') &&
            s[i + 2] == '+') {
            unsigned cp = 0;
            bool good = true;
            for (std::size_t k = 3; k < 7; ++k) {
                int h = hexValue(s[i + k]);
                if (h < 0) good = false;
                cp = cp * 16 + static_cast<unsigned>(h < 0 ? 0 : h);
            }
            // Bad hex digits or a surrogate value leave the escape as literal text.
            if (good && !(cp >= 0xD800 && cp <= 0xDFFF)) {
                appendUtf8(out, cp);
                i += 7;
                continue;
            }
        }
        out += s[i++];
    }
    return out;
}

TextDecoder::~TextDecoder() {
    if (iconv_) iconv_close(static_cast<iconv_t>(iconv_));
}

void TextDecoder::setCodePage(std::string_view name) {
    std::string upper;
    // Blanks, tabs and carriage returns are dropped and letters upper-cased, so " ansi_1252\r" is
    // matched as "ANSI_1252" and maps to "CP1252".
    for (char c : name)
        if (c != ' ' && c != '\r' && c != '\t')
            upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Any name matched by no branch leaves codePage_ empty, and decode then does no code-page
    // conversion.
    codePage_.clear();
    codePageGiven_ = true;
    if (upper.rfind("ANSI_", 0) == 0 && upper.size() > 5) {
        std::string number = upper.substr(5);
        if (number == "936")
            codePage_ = "GBK";
        else if (number == "950")
            codePage_ = "BIG5";
        else if (number == "932")
            codePage_ = "CP932";
        else if (number == "949")
            codePage_ = "CP949";
        else
            codePage_ = "CP" + number;
    } else if (upper.rfind("DOS", 0) == 0 && upper.size() > 3) {
        // "DOS850" becomes "CP850"; the digits are passed to iconv unchecked.
        codePage_ = "CP" + upper.substr(3);
    } else if (upper == "GB2312") {
        codePage_ = "GBK";
    } else if (upper == "BIG5" || upper == "UTF-8" || upper == "UTF8") {
        codePage_ = upper == "BIG5" ? "BIG5" : "";
        if (upper != "BIG5") utf8_ = true;
    }
    // The open descriptor belongs to the old page, so it is closed here and decode reopens one for
    // the new page. Clearing iconvFailed_ lets decode try again.
    if (iconv_) {
        iconv_close(static_cast<iconv_t>(iconv_));
        iconv_ = nullptr;
    }
    iconvFailed_ = false;
}

std::string TextDecoder::decode(std::string_view raw) {
    // Pure ASCII needs no conversion; the escape passes run only when a backslash is present.
    if (ascii(raw))
        return raw.find('\\') == std::string_view::npos
                   ? std::string(raw)
                   : expandUnicodeEscapes(expandMultibyteEscapes(raw));
    std::string converted;
    bool done = false;
    // Without a code page in the header the format's default applies, unless the bytes are
    // plainly UTF-8 (some writers leave the header out and write UTF-8).
    bool useCodePage =
        !utf8_ && !codePage_.empty() && !iconvFailed_ && (codePageGiven_ || !validUtf8(raw));
    if (useCodePage) {
        if (!iconv_) {
            // A failed open is remembered in iconvFailed_ so later strings skip iconv rather than
            // retry.
            iconv_t cd = iconv_open("UTF-8", codePage_.c_str());
            if (cd == reinterpret_cast<iconv_t>(-1))
                iconvFailed_ = true;
            else
                iconv_ = cd;
        }
        if (iconv_) {
            iconv_t cd = static_cast<iconv_t>(iconv_);
            // The descriptor is reused across strings, so its shift state is reset before each
            // string.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            std::string in(raw);
            // Allows four output bytes per input byte, plus slack.
            converted.assign(in.size() * 4 + 8, '\0');
            char* src = in.data();
            std::size_t srcLeft = in.size();
            char* dst = converted.data();
            std::size_t dstLeft = converted.size();
            while (srcLeft > 0) {
                if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1)) {
                    // With the output buffer full the loop stops and the rest of the input is
                    // dropped.
                    if (dstLeft == 0) break;
                    // A byte the code page does not know: keep going after it.
                    *dst++ = '?';
                    --dstLeft;
                    ++src;
                    --srcLeft;
                    iconv(cd, nullptr, nullptr, nullptr, nullptr);
                }
            }
            converted.resize(converted.size() - dstLeft);
            done = true;
        }
    }
    // Without code-page conversion, valid UTF-8 is kept and anything else is sanitized.
    if (!done) converted = validUtf8(raw) ? std::string(raw) : sanitize(raw);
    return expandUnicodeEscapes(expandMultibyteEscapes(converted));
}

}  // namespace cad::dxf
