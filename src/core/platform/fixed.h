// Fixed-point number text exactly as printf's "%.2lf" / "%.3lf" writes it (C locale), without
// printf's cost: the drawing text, the Basic program and the Bin listing write millions of them.
#pragma once

#include <string>

namespace pv {

// Writes the text of `v` with `decimals` (2 or 3) decimals at `out` (room for 32 bytes) and
// returns its end; null when the value needs printf (not finite, or 2^64 and above).
char* formatFixed(char* out, double v, int decimals);

// Appends the text of `v` with `decimals` decimals; every value, printf taking the rare ones.
void appendFixed(std::string& out, double v, int decimals);

inline void appendFixed2(std::string& out, double v) { appendFixed(out, v, 2); }
inline void appendFixed3(std::string& out, double v) { appendFixed(out, v, 3); }

}  // namespace pv
