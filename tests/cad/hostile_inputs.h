// Builders of hostile drawings, shared by the reader tests and bench/hostile_gen: each is a few
// bytes (or a generated flood) that once crashed, hung or exhausted a reader.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace hostile {

// A PDF file from its objects' bodies (object i + 1 is bodies[i]); object 1 is the catalog.
inline std::string pdf(const std::vector<std::string>& bodies) {
    std::string out = "%PDF-1.5\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < bodies.size(); ++i) {
        offsets.push_back(out.size());
        out += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
    }
    std::size_t xref = out.size();
    out += "xref\n0 " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t off : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", off);
        out += line;
    }
    out += "trailer\n<</Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R>>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return out;
}

inline std::string stream(const std::string& dict, const std::string& data) {
    return "<<" + dict + " /Length " + std::to_string(data.size()) + ">>\nstream\n" + data +
           "\nendstream";
}

// One page (object 3) with the given content and resources; more objects follow from 5 on.
inline std::string pdfPage(const std::string& content, const std::string& resources,
                           const std::vector<std::string>& more = {}) {
    std::vector<std::string> objs = {
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Kids[3 0 R]/Count 1>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R/Resources " + resources +
            ">>",
        stream("", content),
    };
    objs.insert(objs.end(), more.begin(), more.end());
    return pdf(objs);
}

// Optional-content membership dictionaries that name each other.
inline std::string ocmdCycle() {
    return pdfPage("/OC /P0 BDC 0 0 m 100 100 l S EMC", "<</Properties<</P0 5 0 R>>>>",
                   {"<</Type/OCMD/OCGs[6 0 R]>>", "<</Type/OCMD/OCGs[5 0 R]>>"});
}

// A membership dictionary whose /OCGs is the dictionary itself, through a one-element array.
inline std::string ocmdSelf() {
    return pdfPage("/OC /P0 BDC 0 0 m 100 100 l S EMC", "<</Properties<</P0 5 0 R>>>>",
                   {"<</Type/OCMD/OCGs[5 0 R]>>"});
}

// A long chain of membership dictionaries (each names the next).
inline std::string ocmdChain(int n) {
    std::vector<std::string> more;
    for (int i = 0; i < n; ++i)
        more.push_back("<</Type/OCMD/OCGs[" + std::to_string(6 + i) + " 0 R]>>");
    more.push_back("<</Type/OCG/Name(deep)>>");
    return pdfPage("/OC /P0 BDC 0 0 m 100 100 l S EMC", "<</Properties<</P0 5 0 R>>>>", more);
}

// Two forms that call each other, with resources that hold each other.
inline std::string formCycle() {
    return pdfPage("/A Do", "6 0 R",
                   {stream("/Type/XObject/Subtype/Form/BBox[0 0 100 100]/Resources 7 0 R",
                           "0 0 m 10 10 l S /B Do"),
                    "<</XObject<</A 5 0 R>>>>", "<</XObject<</B 8 0 R>>>>",
                    stream("/Type/XObject/Subtype/Form/BBox[0 0 100 100]/Resources 6 0 R",
                           "5 5 m 20 0 l S /A Do")});
}

// `depth` nested forms, each calling the next `calls` times; the innermost draws a line, or
// nothing at all when `drawLeaf` is false.
inline std::string nestedForms(int depth, int calls, bool drawLeaf = true) {
    std::vector<std::string> more;
    for (int i = 0; i < depth; ++i) {
        int obj = 5 + i;
        std::string body;
        if (i + 1 < depth) {
            for (int k = 0; k < calls; ++k)
                body += "q 1 0 0 1 " + std::to_string(k) + " 1 cm /F Do Q\n";
        } else {
            body = drawLeaf ? "0 0 m 10 10 l S\n" : "";
        }
        std::string res =
            i + 1 < depth ? "/Resources<</XObject<</F " + std::to_string(obj + 1) + " 0 R>>>>" : "";
        more.push_back(stream("/Type/XObject/Subtype/Form/BBox[0 0 1000 1000]" + res, body));
    }
    return pdfPage("/F Do", "<</XObject<</F 5 0 R>>>>", more);
}

inline std::string dxfHead() {
    return "0\nSECTION\n2\nENTITIES\n";
}
inline std::string dxfTail() {
    return "0\nENDSEC\n0\nEOF\n";
}

// Blocks B0..B(levels-1): each holds a line and inserts the next twice.
inline std::string nestedBlocks(int levels) {
    std::string s = "0\nSECTION\n2\nBLOCKS\n";
    for (int i = 0; i < levels; ++i) {
        s += "0\nBLOCK\n2\nB" + std::to_string(i) + "\n10\n0\n20\n0\n";
        s +=
            "0\nLINE\n10\n0\n20\n" + std::to_string(i) + "\n11\n1\n21\n" + std::to_string(i) + "\n";
        if (i + 1 < levels) {
            for (int k = 0; k < 2; ++k)
                s += "0\nINSERT\n2\nB" + std::to_string(i + 1) + "\n10\n" + std::to_string(k) +
                     "\n20\n0\n";
        }
        s += "0\nENDBLK\n";
    }
    s += "0\nENDSEC\n" + dxfHead() + "0\nINSERT\n2\nB0\n10\n0\n20\n0\n" + dxfTail();
    return s;
}

// `n` entities of distinct unknown names, then one line.
inline std::string unknownNames(int n) {
    std::string s = dxfHead();
    s.reserve(n * 12 + 100);
    for (int i = 1; i <= n; ++i) s += "0\nX" + std::to_string(i) + "\n";
    s += "0\nLINE\n10\n0\n20\n0\n11\n1\n21\n1\n" + dxfTail();
    return s;
}

// A block of one closed 4-vertex polyline inserted as a cols x rows array; the rest of the file
// is padded with comments to `pad` bytes (the reported reproducer is 523 KB).
inline std::string blockArray(int cols, int rows, double spacing, std::size_t pad) {
    std::string s =
        "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nSQ\n10\n0\n20\n0\n"
        "0\nLWPOLYLINE\n90\n4\n70\n1\n10\n0\n20\n0\n10\n1\n20\n0\n10\n1\n20\n1\n10\n0\n20\n1\n"
        "0\nENDBLK\n0\nENDSEC\n";
    s += dxfHead() + "0\nINSERT\n2\nSQ\n10\n0\n20\n0\n70\n" + std::to_string(cols) + "\n71\n" +
         std::to_string(rows) + "\n44\n" + std::to_string(spacing) + "\n45\n" +
         std::to_string(spacing) + "\n" + dxfTail();
    while (s.size() < pad) s += "999\npadding padding padding padding padding padding\n";
    return s;
}

// A block holding one line (0,0)-(1,1), inserted as an n x n array with spacing 0: every figure
// starts at one point (ties in the nearest-neighbour order).
inline std::string tieArray(int n) {
    return "0\nSECTION\n2\nBLOCKS\n0\nBLOCK\n2\nL\n10\n0\n20\n0\n0\nLINE\n10\n0\n20\n0\n11\n1\n21\n"
           "1\n0\nENDBLK\n0\nENDSEC\n" +
           dxfHead() + "0\nINSERT\n2\nL\n10\n0\n20\n0\n70\n" + std::to_string(n) + "\n71\n" +
           std::to_string(n) + "\n" + dxfTail();
}

// A line with one bad coordinate between two good lines.
inline std::string dxfBadLine(const std::string& bad) {
    return dxfHead() + "0\nLINE\n10\n0\n20\n0\n11\n10\n21\n10\n" + "0\nLINE\n10\n0\n20\n0\n11\n" +
           bad + "\n21\n1\n" + "0\nCIRCLE\n10\n5\n20\n5\n40\n" + bad + "\n" +
           "0\nLINE\n10\n10\n20\n10\n11\n20\n21\n0\n" + dxfTail();
}

inline std::string psAi(const std::string& body) {
    return "%!PS-Adobe-3.0\n%%Creator: test\n%%EndProlog\n%%EndSetup\n" + body + "%%Trailer\n";
}

inline std::string hpglCircles(int n, int radius) {
    std::string s = "IN;SP1;PA0,0;";
    for (int i = 0; i < n; ++i) s += "CI" + std::to_string(radius) + ";";
    return s;
}

// One pen-down stroke of `points` points (about 8 bytes each).
inline std::string hpglStroke(std::size_t points) {
    std::string s = "IN;SP1;PU0,0;PD";
    s.reserve(points * 9 + 32);
    char buf[32];
    for (std::size_t i = 0; i < points; ++i) {
        int n = std::snprintf(buf, sizeof buf, "%zu,%zu,", i % 10000, (i / 10000) % 1000);
        s.append(buf, n);
    }
    s.back() = ';';
    return s;
}

inline std::string randomBytes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xff);
    return s;
}

struct Input {
    std::string file;  // name with the extension that picks the reader
    std::string what;
    std::function<std::string()> make;
};

inline std::vector<Input> all(bool big) {
    std::vector<Input> v = {
        {"ocmd_cycle.ai", "layer dictionaries naming each other", ocmdCycle},
        {"ocmd_self.ai", "layer dictionary naming itself", ocmdSelf},
        {"ocmd_chain.ai", "20,000 chained layer dictionaries", [] { return ocmdChain(20000); }},
        {"form_cycle.ai", "two forms calling each other", formCycle},
        {"nested_forms.ai", "16 forms each calling the next 10 times",
         [] { return nestedForms(16, 10); }},
        {"nested_blocks.dxf", "40 blocks each inserting the next twice",
         [] { return nestedBlocks(40); }},
        {"unknown_names.dxf", "300,000 distinct unknown entity names",
         [] { return unknownNames(300000); }},
        {"block_array.dxf", "4-vertex block as a 1,048,576 x 1,048,576 array",
         [] { return blockArray(1 << 20, 1 << 20, 2, 523000); }},
        {"tie_array.dxf", "one line as a 500 x 500 array, spacing 0", [] { return tieArray(500); }},
        {"nan.dxf", "LINE and CIRCLE with nan", [] { return dxfBadLine("nan"); }},
        {"inf.dxf", "LINE and CIRCLE with inf", [] { return dxfBadLine("inf"); }},
        {"overflow.dxf", "LINE and CIRCLE with 1e308", [] { return dxfBadLine("1e308"); }},
        {"ps_overflow.ai", "PostScript path to 1e308",
         [] { return psAi("0 0 m\n10 10 l\n1e308 1e308 l\nS\n0 0 m 5 5 l S\n"); }},
        {"hpgl_overflow.plt", "HPGL scaled past any sane size",
         [] {
             return std::string(
                 "IN;SP1;SC0,.0000001,0,.0000001;PU0,0;PD999999999999,999999999999;PU;"
                 "SC;PU0,0;PD100,100;");
         }},
        {"ci_circles.plt", "1,200 CI100000 circles", [] { return hpglCircles(1200, 100000); }},
        {"random.plt", "100 KB of random bytes", [] { return randomBytes(100 * 1024, 1); }},
    };
    if (big)
        v.push_back({"long_stroke.plt", "one stroke of 4.5 million points",
                     [] { return hpglStroke(4'500'000); }});
    return v;
}

}  // namespace hostile
