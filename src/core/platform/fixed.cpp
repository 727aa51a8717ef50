#include "platform/fixed.h"

#include <bit>
#include <charconv>
#include <cstdint>
#include <cstdio>

namespace pv {

char* formatFixed(char* out, double v, int decimals) {
    const std::uint64_t scale = decimals == 3 ? 1000 : 100;
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(v);
    const int biased = static_cast<int>((bits >> 52) & 0x7ff);
    std::uint64_t m = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0x7ff) return nullptr;
    int e;
    if (biased == 0) {
        e = -1074;
    } else {
        m |= std::uint64_t{1} << 52;
        e = biased - 1075;
    }
    // |v| = m * 2^e exactly, m < 2^53. Split into the integer part and the fraction's units,
    // rounding the rest half to even as printf does with the exact binary value.
    std::uint64_t whole = 0, units = 0;
    if (e >= 0) {
        if (e > 11) return nullptr;  // beyond 2^64
        whole = m << e;
    } else if (const int k = -e; k < 64) {
        whole = m >> k;
        const std::uint64_t mask = (std::uint64_t{1} << k) - 1;
        const std::uint64_t scaled = (m & mask) * scale;  // < 2^63: exact
        units = scaled >> k;
        const std::uint64_t rest = scaled & mask;
        const std::uint64_t half = std::uint64_t{1} << (k - 1);
        if (rest > half || (rest == half && (units & 1))) ++units;
        if (units == scale) {
            units = 0;
            ++whole;
        }
    }  // else |v| < 2^-11: every shown digit is 0
    if (bits >> 63) *out++ = '-';
    out = std::to_chars(out, out + 24, whole).ptr;
    *out++ = '.';
    if (decimals == 3) {
        *out++ = static_cast<char>('0' + units / 100);
        units %= 100;
    }
    *out++ = static_cast<char>('0' + units / 10);
    *out++ = static_cast<char>('0' + units % 10);
    return out;
}

void appendFixed(std::string& out, double v, int decimals) {
    char buf[32];
    if (char* end = formatFixed(buf, v, decimals)) {
        out.append(buf, static_cast<std::size_t>(end - buf));
        return;
    }
    char big[400];  // the largest double prints 309 digits
    int n = std::snprintf(big, sizeof big, decimals == 3 ? "%.3lf" : "%.2lf", v);
    if (n > 0) out.append(big, static_cast<std::size_t>(n));
}

}  // namespace pv
