// The bytes of a plot file below the instructions: PCL escape sequences and PJL job lines stepped
// over by their own grammar, and the numbers and parameters of the HP-GL instructions.
#include <algorithm>
#include <cctype>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hpgl_detail.h"

namespace cad::hpgl {

namespace {

// Decimal text of the form [sign]digits[.digits], read without the C locale (a front end may set
// one with a decimal comma).
double parseDecimal(std::string_view t) {
    double v = 0, scale = 1;
    bool neg = false, frac = false;
    for (char ch : t) {
        if (ch == '-') {
            neg = true;
        } else if (ch == '.') {
            frac = true;
        } else if (ch >= '0' && ch <= '9') {
            if (frac) {
                scale /= 10;
                v += (ch - '0') * scale;
            } else if (v < 1e300) {
                v = v * 10 + (ch - '0');
            }
        }
    }
    return neg ? -v : v;
}

}  // namespace

// PCL escape sequences: ESC followed by one character (two-character forms such as ESC E), or a
// parameterised sequence ESC p [g] value char [value char ...]. Data-transfer sequences (W) carry
// a byte count of binary data, which is stepped over. ESC%#A enters PCL, ESC%#B HP-GL/2;
// ESC%-12345X (universal exit) is followed by PJL lines. HP-GL device control ESC.x is skipped too.
void HpglReader::skipEscape() {
    ++pos_;  // ESC
    if (pos_ >= in_.size()) return;
    unsigned char p = in_[pos_++];
    if (p == '.') {  // device control: ESC . x [params] [:]
        if (pos_ < in_.size()) ++pos_;
        while (pos_ < in_.size() &&
               (std::isdigit(static_cast<unsigned char>(in_[pos_])) || in_[pos_] == ';'))
            ++pos_;
        if (pos_ < in_.size() && in_[pos_] == ':') ++pos_;
        return;
    }
    if (p < 33 || p > 47) return;  // two-character escape (ESC E and the like)
    unsigned char group = 0;
    if (pos_ < in_.size() && in_[pos_] >= 96 && in_[pos_] <= 126) group = in_[pos_++];
    for (int parts = 0; parts < 64 && pos_ < in_.size(); ++parts) {
        std::size_t start = pos_;
        while (pos_ < in_.size() && (isNumberStart(in_[pos_]))) ++pos_;
        double value = parseDecimal(in_.substr(start, pos_ - start));
        if (pos_ >= in_.size()) return;
        unsigned char t = in_[pos_++];
        unsigned char term = upper(t);
        if (p == '%' && term == 'A') pcl_ = true;
        if (p == '%' && term == 'B') pcl_ = false;
        bool data = term == 'W' || (p == '&' && group == 'p' && term == 'X');
        if (data && value > 0) {
            double left = static_cast<double>(in_.size() - pos_);
            pos_ += static_cast<std::size_t>(std::min(value, left));
        }
        if (p == '%' && term == 'X') {
            skipPjl();
            return;
        }
        if (t >= 64 && t <= 94) return;      // upper case ends the sequence
        if (!(t >= 96 && t <= 126)) return;  // malformed: resume at the next byte
    }
}

// PJL job lines after a universal exit; ENTER LANGUAGE chooses what follows.
void HpglReader::skipPjl() {
    for (;;) {
        std::size_t p = pos_;
        while (p < in_.size() && (in_[p] == '\r' || in_[p] == '\n' || in_[p] == ' ')) ++p;
        if (in_.substr(p, 4) != "@PJL") return;
        std::size_t eol = in_.find('\n', p);
        if (eol == std::string_view::npos) eol = in_.size();
        std::string line(in_.substr(p, eol - p));
        for (char& ch : line) ch = static_cast<char>(upper(static_cast<unsigned char>(ch)));
        if (line.find("ENTER") != std::string::npos && line.find("LANGUAGE") != std::string::npos)
            pcl_ = line.find("HPGL") == std::string::npos;
        pos_ = eol;
    }
}

// Inside PCL only escape sequences matter; text and raster bytes between them are passed over.
void HpglReader::skipPcl() {
    std::size_t next = in_.find(kEsc, pos_);
    pos_ = next == std::string_view::npos ? in_.size() : next;
}

std::optional<double> HpglReader::number() {
    std::size_t start = pos_;
    if (pos_ < in_.size() && (in_[pos_] == '+' || in_[pos_] == '-')) ++pos_;
    while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_]))) ++pos_;
    if (pos_ < in_.size() && in_[pos_] == '.') ++pos_;
    while (pos_ < in_.size() && std::isdigit(static_cast<unsigned char>(in_[pos_]))) ++pos_;
    if (pos_ == start) ++pos_;  // a stray sign or point: step over it
    std::string_view text = in_.substr(start, pos_ - start);
    if (text.find_first_of("0123456789") == std::string_view::npos) return std::nullopt;
    return std::clamp(parseDecimal(text), -kMaxNumber, kMaxNumber);
}

// Numeric parameters up to the command's end: ';', the next mnemonic or an escape. Commas and
// blanks separate; quoted strings are stepped over.
std::vector<double> HpglReader::params() {
    std::vector<double> out;
    while (pos_ < in_.size()) {
        unsigned char c = in_[pos_];
        if (c == ';') {
            ++pos_;
            break;
        }
        if (isLetter(c) || c == kEsc) break;
        if (c == '"') {
            std::size_t close = in_.find('"', pos_ + 1);
            pos_ = close == std::string_view::npos ? in_.size() : close + 1;
        } else if (isNumberStart(c)) {
            if (std::optional<double> v = number()) out.push_back(*v);
        } else {
            ++pos_;
        }
    }
    return out;
}

void HpglReader::skipToTerminator(char terminator) {
    std::size_t end = in_.find(terminator, pos_);
    pos_ = end == std::string_view::npos ? in_.size() : end + 1;
}

}  // namespace cad::hpgl
