// The large DXF drawing the import benchmarks read: lines, lightweight polylines, circles, arcs,
// ellipses and splines over five layers, from a fixed seed.
#pragma once

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

// Writes a drawing in the layout CAD programs write (group code and value on alternate lines).
inline void generateSampleDxf(const std::string& path, int entities) {
    // The file is opened in binary mode, so each "\n" is written as it is on every platform. If
    // the file cannot be opened, the process ends after printing the system's reason.
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        std::perror(path.c_str());
        std::exit(1);
    }
    // setvbuf gets a 1 MiB buffer; fclose runs before the vector goes out of scope, so the buffer
    // outlives every write.
    std::vector<char> buffer(1 << 20);
    std::setvbuf(f, buffer.data(), _IOFBF, buffer.size());
    // With a fixed seed, the same entity count always gives the same bytes.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> pos(0, 10000), len(1, 60), ang(0, 360);
    std::uniform_int_distribution<int> layer(0, 4), kind(0, 99), verts(8, 14);
    // Handles start at 0x100 and go up by one for each layer and each entity, written in hex by
    // %X.
    unsigned handle = 0x100;

    std::fputs(
        "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  9\n$INSUNITS\n 70\n4\n"
        "  0\nENDSEC\n",
        f);
    // Group 70 gives the layer count as 5, which matches the loop below that writes layers L0 to
    // L4 with colours 1 to 5.
    std::fputs("  0\nSECTION\n  2\nTABLES\n  0\nTABLE\n  2\nLAYER\n 70\n5\n", f);
    for (int i = 0; i < 5; ++i) {
        std::fprintf(f,
                     "  0\nLAYER\n  5\n%X\n100\nAcDbSymbolTableRecord\n100\nAcDbLayerTableRecord\n"
                     "  2\nL%d\n 70\n0\n 62\n%d\n  6\nCONTINUOUS\n",
                     handle++, i, i + 1);
    }
    std::fputs("  0\nENDTAB\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n", f);
    // Writes the shared head of an entity: its name, the next handle, a random layer from L0 to L4
    // and the subclass marker. It draws from rng, so the order of the calls fixes the output.
    auto head = [&](const char* name, const char* sub) {
        std::fprintf(f, "  0\n%s\n  5\n%X\n100\nAcDbEntity\n  8\nL%d\n100\n%s\n", name, handle++,
                     layer(rng), sub);
    };
    for (int i = 0; i < entities; ++i) {
        // k in 0..99 chooses the kind by range: 30 lines, 25 polylines, 15 circles, 15 with the
        // arc fields, 5 ellipses and 10 splines out of each hundred.
        const int k = kind(rng);
        const double x = pos(rng), y = pos(rng);
        if (k < 30) {
            head("LINE", "AcDbLine");
            std::fprintf(f, " 10\n%.6f\n 20\n%.6f\n 30\n0.0\n 11\n%.6f\n 21\n%.6f\n 31\n0.0\n", x,
                         y, x + len(rng), y + len(rng));
        } else if (k < 55) {
            const int n = verts(rng);
            head("LWPOLYLINE", "AcDbPolyline");
            // Flag 70 is k % 2, so an odd k gives a closed polyline.
            std::fprintf(f, " 90\n%d\n 70\n%d\n 43\n0.0\n", n, k % 2);
            double px = x, py = y;
            for (int v = 0; v < n; ++v) {
                std::fprintf(f, " 10\n%.6f\n 20\n%.6f\n", px, py);
                // Each step moves len - 30, between -29 and +30 on each axis, a random walk that
                // starts at (x, y).
                px += len(rng) - 30;
                py += len(rng) - 30;
            }
        } else if (k < 70) {
            head("CIRCLE", "AcDbCircle");
            std::fprintf(f, " 10\n%.6f\n 20\n%.6f\n 30\n0.0\n 40\n%.6f\n", x, y, len(rng));
        } else if (k < 85) {
            head("CIRCLE", "AcDbCircle");
            std::fprintf(f,
                         " 10\n%.6f\n 20\n%.6f\n 30\n0.0\n 40\n%.6f\n100\nAcDbArc\n 50\n%.6f\n"
                         " 51\n%.6f\n",
                         x, y, len(rng), ang(rng), ang(rng));
        } else if (k < 90) {
            // The angle is turned from degrees to radians. The major-axis end written in 11/21 is
            // measured from the centre and has length r.
            const double a = ang(rng) * 3.141592653589793 / 180, r = len(rng);
            head("ELLIPSE", "AcDbEllipse");
            // For k = 86, k % 3 is 2, so the ratio is 0.3 + 0.6 = 0.9. Because k is even, the
            // parameters run from 1.0 to 4.0; an odd k gives the full 0 to 2π.
            std::fprintf(f,
                         " 10\n%.6f\n 20\n%.6f\n 30\n0.0\n 11\n%.6f\n 21\n%.6f\n 31\n0.0\n"
                         " 40\n%.6f\n 41\n%.6f\n 42\n%.6f\n",
                         x, y, r * std::cos(a), r * std::sin(a), 0.3 + 0.6 * (k % 3) / 2.0,
                         k % 2 ? 0.0 : 1.0, k % 2 ? 6.283185307179586 : 4.0);
        } else {
            // Six control points of degree 3 need n + 4 = 10 knots. The knot list below repeats 0
            // and 3 four times each to clamp the ends.
            const int n = 6;  // cubic, clamped knots
            head("SPLINE", "AcDbSpline");
            // Group 71 holds the degree, 72 the knot count, 73 the control point count and 74 a
            // fit point count of zero.
            std::fprintf(f,
                         "210\n0.0\n220\n0.0\n230\n1.0\n 70\n8\n 71\n3\n 72\n%d\n 73\n%d\n"
                         " 74\n0\n",
                         n + 4, n);
            const double knots[] = {0, 0, 0, 0, 1, 2, 3, 3, 3, 3};
            for (double kv : knots) std::fprintf(f, " 40\n%.1f\n", kv);
            double px = x, py = y;
            for (int v = 0; v < n; ++v) {
                std::fprintf(f, " 10\n%.6f\n 20\n%.6f\n 30\n0.0\n", px, py);
                // x moves between -19 and +40 while y moves between -29 and +30, so the spline
                // points drift toward +x.
                px += len(rng) - 20;
                py += len(rng) - 30;
            }
        }
    }
    // The end of ENTITIES and the EOF marker are written before fclose flushes the buffer.
    std::fputs("  0\nENDSEC\n  0\nEOF\n", f);
    std::fclose(f);
}
