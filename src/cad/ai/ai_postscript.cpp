// PostScript-based Illustrator files (Illustrator 3 to 8). Only the body between %%EndSetup and
// %%Trailer draws; the prolog and setup define procedures and resources. The body is a flat
// sequence of operands and operators, read here without a PostScript interpreter: paths are
// built by the path operators and kept when a painting operator paints them.
#include <algorithm>
#include <string>
#include <vector>

#include "ai_detail.h"

namespace cad::ai {
namespace {

constexpr std::size_t kMaxOperands = 64;

bool startsWith(std::string_view s, std::string_view prefix) {
    return s.substr(0, prefix.size()) == prefix;
}

// Position of `marker` at the start of a line, searching from `from`; npos when absent.
std::size_t findLine(std::string_view s, std::string_view marker, std::size_t from = 0) {
    for (std::size_t p = s.find(marker, from); p != std::string_view::npos;
         p = s.find(marker, p + 1)) {
        if (p == 0 || s[p - 1] == '\n' || s[p - 1] == '\r') return p;
    }
    return std::string_view::npos;
}

std::size_t lineEnd(std::string_view s, std::size_t p) {
    while (p < s.size() && s[p] != '\n' && s[p] != '\r') ++p;
    if (p < s.size() && s[p] == '\r') ++p;
    if (p < s.size() && s[p] == '\n') ++p;
    return p;
}

// Comment blocks whose contents draw nothing this reader keeps (or hold binary data).
struct Block {
    std::string_view begin, end, report;
};
constexpr Block kBlocks[] = {
    {"%BeginDocument", "%EndDocument", "placed art"},
    {"AI5_BeginRaster", "AI5_EndRaster", "image"},
    {"AI3_BeginPattern", "AI3_EndPattern", ""},
    {"AI5_BeginPalette", "AI5_EndPalette", ""},
    {"AI5_BeginGradient", "AI5_EndGradient", ""},
    {"AI8_BeginBrushPattern", "AI8_EndBrushPattern", ""},
    {"AI8_BeginPluginObject", "AI8_EndPluginObject", ""},
    {"AI5_Begin_NonPrinting", "AI5_End_NonPrinting", "non-printing art"},
};

class PsReader {
public:
    PsReader(std::string_view body, ImportReport& report)
        : lex_(body, true), body_(body), report_(report), items_(report, body.size()) {
        path_.setLimit(items_.room());
    }

    void run();
    VectGroup* deliver() { return items_.deliver(); }

private:
    void comment(std::string_view text);
    void skipBlock(const Block& b);
    void skipText();
    void op(std::string_view name);
    bool numbers(std::size_t n, double* out) const { return lastNumbers(stack_, n, out); }
    void paint(bool close, bool painted);
    void endCompound();
    void beginLayer();
    void endLayer();

    Lexer lex_;
    std::string_view body_;
    ImportReport& report_;
    ItemCollector items_;
    PathBuilder path_;
    std::vector<Token> stack_;

    bool compound_ = false;
    bool compoundPainted_ = false;
    std::vector<Subpath> compoundPaths_;
    bool clip_ = false;

    std::vector<std::string> layers_;  // keys of the open layers, innermost last
    int layerSerial_ = 0;
    bool stop_ = false;
};

void PsReader::run() {
    for (std::size_t tick = 0; !stop_ && !items_.full();) {
        if ((++tick & 4095) == 0 && !report_.going(lex_.pos(), body_.size())) return;
        Token t = lex_.next();
        switch (t.kind) {
            case Token::End:
                stop_ = true;
                break;
            case Token::Comment:
                comment(t.text);
                break;
            case Token::Operator:
                op(t.text);
                stack_.clear();
                break;
            case Token::Open:
                if (t.text == "{") {  // procedures are definitions, not drawing
                    int depth = 1;
                    while (depth > 0) {
                        Token u = lex_.next();
                        if (u.kind == Token::End) break;
                        if (u.kind == Token::Open && u.text == "{") ++depth;
                        if (u.kind == Token::Close && u.text == "}") --depth;
                    }
                    stack_.clear();
                }
                break;
            default:
                if (stack_.size() >= kMaxOperands) stack_.erase(stack_.begin());
                stack_.push_back(std::move(t));
        }
    }
    if (compound_) endCompound();
    if (path_.bad() > 0) report_.skip(kBadPoints, path_.bad());
    path_.clear();
}

void PsReader::comment(std::string_view text) {
    // The trailer ends the drawing. A placed document's own trailer never gets here: its block
    // is skipped whole.
    if (startsWith(text, "%Trailer")) {
        stop_ = true;
        return;
    }
    if (startsWith(text, "AI5_BeginLayer")) return beginLayer();
    if (startsWith(text, "AI5_EndLayer")) return endLayer();
    if (startsWith(text, "AI9_PrivateDataBegin")) {
        stop_ = true;
        return;
    }
    for (const Block& b : kBlocks)
        if (startsWith(text, b.begin)) return skipBlock(b);
    // Binary or counted data: "%%BeginBinary: n" (bytes) and "%%BeginData: n [type [Bytes|Lines]]".
    bool binary = startsWith(text, "%BeginBinary:");
    if (binary || startsWith(text, "%BeginData:")) {
        std::string_view rest = text.substr(binary ? 13 : 11);
        std::size_t i = 0;
        while (i < rest.size() && rest[i] == ' ') ++i;
        double count = 0;
        while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9' && count < 1e15)
            count = count * 10 + (rest[i++] - '0');
        bool lines = !binary && rest.find("Lines") != std::string_view::npos;
        std::size_t p = lineEnd(body_, lex_.pos());
        if (lines) {
            for (double k = 0; k < count && p < body_.size(); ++k) p = lineEnd(body_, p);
        } else {
            p += static_cast<std::size_t>(std::min<double>(count, body_.size() - p));
        }
        lex_.seek(p);
    }
}

void PsReader::skipBlock(const Block& b) {
    if (!b.report.empty()) report_.skip(b.report);
    int depth = 1;
    std::size_t p = lineEnd(body_, lex_.pos());
    while (p < body_.size()) {
        std::size_t e = lineEnd(body_, p);
        std::string_view line = body_.substr(p, e - p);
        if (startsWith(line, "%")) {
            std::string_view c = line.substr(1);
            if (startsWith(c, b.begin)) ++depth;
            if (startsWith(c, b.end) && --depth == 0) {
                lex_.seek(e);
                return;
            }
        }
        p = e;
    }
    lex_.seek(body_.size());
}

// A text object (To ... TO) draws glyphs, which are not read; its path operators (text on a
// path) must not become drawing either.
void PsReader::skipText() {
    report_.skip("text");
    int depth = 1;
    for (;;) {
        Token t = lex_.next();
        if (t.kind == Token::End) return;
        if (t.kind == Token::Comment) {
            if (startsWith(t.text, "AI5_EndLayer") || startsWith(t.text, "AI5_BeginLayer")) {
                comment(t.text);  // a damaged text object must not swallow layers
                return;
            }
            continue;
        }
        if (t.kind != Token::Operator) continue;
        if (t.text == "To") ++depth;
        if (t.text == "TO" && --depth == 0) return;
    }
}

void PsReader::op(std::string_view name) {
    double v[6];
    if (name == "m") {
        if (numbers(2, v)) path_.moveTo({v[0], v[1]});
    } else if (name == "l" || name == "L") {
        if (numbers(2, v)) path_.lineTo({v[0], v[1]});
    } else if (name == "c" || name == "C") {
        if (numbers(6, v)) path_.curveTo({v[0], v[1]}, {v[2], v[3]}, {v[4], v[5]});
    } else if (name == "v" || name == "V") {  // first control point on the current point
        if (numbers(4, v) && path_.hasCurrent())
            path_.curveTo(path_.current(), {v[0], v[1]}, {v[2], v[3]});
    } else if (name == "y" || name == "Y") {  // second control point on the end point
        if (numbers(4, v)) path_.curveTo({v[0], v[1]}, {v[2], v[3]}, {v[2], v[3]});
    } else if (name == "h") {
        path_.close();
    } else if (name == "f" || name == "s" || name == "b") {
        paint(true, true);
    } else if (name == "F" || name == "S" || name == "B") {
        paint(false, true);
    } else if (name == "n") {
        paint(true, false);
    } else if (name == "N") {
        paint(false, false);
    } else if (name == "W") {
        clip_ = true;
    } else if (name == "*u") {
        if (compound_) endCompound();
        compound_ = true;
    } else if (name == "*U") {
        endCompound();
    } else if (name == "To") {
        path_.clear();
        skipText();
    } else if (name == "Ln") {
        // Layers are told apart by name: blocks of one name share a group.
        if (!stack_.empty() && stack_.back().kind == Token::String && !layers_.empty()) {
            layers_.back() = "name:" + stack_.back().string;
            items_.setLayer(layers_.back());
        }
    }
}

void PsReader::paint(bool close, bool painted) {
    if (close) path_.close();
    bool truncated = path_.truncated();
    std::vector<Subpath> paths = path_.take();
    bool clip = clip_;
    clip_ = false;
    if (compound_) {
        // A compound path is painted as a whole: its members are kept until *U.
        compoundPainted_ = compoundPainted_ || painted;
        for (Subpath& sp : paths) compoundPaths_.push_back(std::move(sp));
        return;
    }
    if (!painted) {
        if (!clip && !paths.empty()) report_.skip("unpainted path", static_cast<int>(paths.size()));
        return;
    }
    for (Subpath& sp : paths) {
        items_.add(std::move(sp), truncated);
        truncated = false;
    }
    path_.setLimit(items_.room());
}

void PsReader::endCompound() {
    if (compoundPainted_) {
        for (Subpath& sp : compoundPaths_) items_.add(std::move(sp));
        path_.setLimit(items_.room());
    } else if (!compoundPaths_.empty()) {
        report_.skip("unpainted path", static_cast<int>(compoundPaths_.size()));
    }
    compoundPaths_.clear();
    compound_ = compoundPainted_ = false;
}

void PsReader::beginLayer() {
    layers_.push_back("layer:" + std::to_string(++layerSerial_));
    items_.setLayer(layers_.back());
}

void PsReader::endLayer() {
    if (!layers_.empty()) layers_.pop_back();
    items_.setLayer(layers_.empty() ? std::string() : layers_.back());
}

}  // namespace

VectGroup* readAiPostScript(std::string_view bytes, ImportReport& report) {
    // The drawing is the script part between the end of the setup and the trailer. Without
    // %%EndSetup it begins after the prolog, or at the top.
    std::size_t start = findLine(bytes, "%%EndSetup");
    if (start == std::string_view::npos) start = findLine(bytes, "%%EndProlog");
    start = start == std::string_view::npos ? 0 : lineEnd(bytes, start);
    PsReader reader(bytes.substr(start), report);
    reader.run();
    VectGroup* first = reader.deliver();
    if (!first && report.error.empty()) report.error = "no painted paths in the drawing";
    return first;
}

}  // namespace cad::ai
