/*
 * Checks appendFixed, which appends a double as text with a fixed number of decimals, against
 * snprintf's %.2lf and %.3lf. It first tries hand-picked values and then several hundred thousand
 * random ones. Any mismatch is reported with the value and the precision.
 */
#include "platform/fixed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>

namespace pv {
namespace {

// Both the formatter and printf, for the two precisions the program writes.
void expectSameAsPrintf(double v) {
    for (int decimals : {2, 3}) {
        // The largest finite double prints with more than 300 integer digits, so 400 bytes hold
        // any %.3lf text.
        char buf[400];
        std::snprintf(buf, sizeof buf, decimals == 3 ? "%.3lf" : "%.2lf", v);
        std::string s;
        // s starts empty, so the whole appended text is compared with printf's.
        appendFixed(s, v, decimals);
        // ASSERT leaves this helper at the first mismatch, so the second precision is not tried
        // for a value that already failed.
        ASSERT_EQ(s, buf) << "value " << v << " with " << decimals << " decimals";
    }
}

TEST(Fixed, MatchesPrintfOnEdgeValues) {
    const double inf = std::numeric_limits<double>::infinity();
    // Signed zeros, values next to a rounding half whose stored bits decide the result (2.675 is
    // stored a little low, so printf gives 2.67), carries that add a digit (99.995, 999999.995),
    // subnormals, values around 2^52, 2^53 and 2^64 where doubles lose fractions and then odd
    // integers, the largest magnitude, infinities and NaN.
    const double edges[] = {0.0,
                            -0.0,
                            0.001,
                            -0.001,
                            0.004999,
                            -0.005,
                            0.005,
                            0.015,
                            0.025,
                            0.125,
                            0.0005,
                            1.0005,
                            0.0015,
                            999.9995,
                            4.0015,
                            0.375,
                            0.625,
                            0.875,
                            -0.125,
                            2.675,
                            1.005,
                            1.115,
                            99.995,
                            99.9949999,
                            0.995,
                            9.995,
                            999999.995,
                            0.1 + 0.2,
                            1e-300,
                            5e-324,
                            -5e-324,
                            2.2250738585072014e-308,
                            0.5,
                            1.0,
                            10.0,
                            1e15 + 0.125,
                            4503599627370495.5,
                            4503599627370496.0,
                            9007199254740991.0,
                            9007199254740992.0,
                            9007199254740993.0,
                            18446744073709549568.0,
                            18446744073709551616.0,
                            1e20,
                            -1e20,
                            1e300,
                            -1.7976931348623157e308,
                            9999999.0,
                            -9999999.0,
                            inf,
                            -inf,
                            std::numeric_limits<double>::quiet_NaN()};
    for (double v : edges) expectSameAsPrintf(v);
}

TEST(Fixed, MatchesPrintfOnRandomValues) {
    // A fixed seed draws the same values on every run, so a failure can be repeated.
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> wide(-1e7, 1e7);
    std::uniform_int_distribution<long long> cents(-100000000, 100000000);
    std::uniform_int_distribution<int> exponent(-40, 70);
    for (int i = 0; i < 200000; ++i) {
        // Each round gives six kinds: uniform over plus or minus 1e7, whole cents, half cents,
        // thousandths, cents scaled by a power of two from 2^-40 to 2^70, and eighths that binary
        // holds exactly.
        double values[] = {
            wide(rng),
            // decimal texts of the kind drawings hold, and the halves between them
            static_cast<double>(cents(rng)) / 100.0,
            (static_cast<double>(cents(rng)) + 0.5) / 100.0,
            static_cast<double>(cents(rng)) / 1000.0,
            std::ldexp(static_cast<double>(cents(rng)), exponent(rng)),
            std::ldexp(static_cast<double>(cents(rng)), -3),  // exact binary halves
        };
        for (double v : values) expectSameAsPrintf(v);
    }
    // Random bit patterns reach every exponent, subnormals and non-finite values included.
    for (int i = 0; i < 200000; ++i) {
        std::uint64_t bits = rng();
        double v;
        // memcpy copies the bits into the double without a pointer cast.
        std::memcpy(&v, &bits, sizeof v);
        expectSameAsPrintf(v);
    }
}

}  // namespace
}  // namespace pv
