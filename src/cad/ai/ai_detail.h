// Pieces shared by the two Illustrator readers (PostScript-based and PDF-based): a tokenizer for
// PostScript and PDF content syntax, and the collector that turns painted paths into items.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "../read_limits.h"
#include "cad/import.h"

namespace cad::ai {

struct Pt {
    double x = 0, y = 0;
};
inline bool operator==(const Pt& p, const Pt& q) {
    return p.x == q.x && p.y == q.y;
}

// One token of PostScript or PDF content.
struct Token {
    enum Kind { End, Number, Name, Operator, String, Open, Close, Comment };
    Kind kind = End;
    double number = 0;
    std::string_view text;  // Name without '/', Operator, Comment without '%', Open/Close bracket
    std::string string;     // String and hex string contents, decoded
};

class Lexer {
public:
    explicit Lexer(std::string_view in, bool comments) : in_(in), comments_(comments) {}

    Token next();
    std::size_t pos() const { return pos_; }
    void seek(std::size_t p) { pos_ = p < in_.size() ? p : in_.size(); }
    std::string_view input() const { return in_; }
    // PDF inline image: steps over the binary data after ID up to its EI.
    void skipInlineImage();

private:
    void literalString(Token& t);
    void hexString(Token& t);

    std::string_view in_;
    std::size_t pos_ = 0;
    bool comments_;
};

double parseNumber(std::string_view text, bool& ok);

// The last `n` operands of `stack` as numbers into `out`; false when there are fewer or one is
// not a number.
bool lastNumbers(const std::vector<Token>& stack, std::size_t n, double* out);

// One painted piece of a subpath: a straight line (p3 only) or a cubic (p1, p2, p3), starting at
// the previous piece's end.
struct Piece {
    bool curve = false;
    Pt p1, p2, p3;
};

struct Subpath {
    Pt start;
    std::vector<Piece> pieces;
};

// Collects the painted subpaths of a drawing into groups (one per layer, in order of first use)
// and delivers them as items: a group holding any curve delivers every item as a cubic chain
// (2004, straight pieces as cubics with control points at 1/3 and 2/3), other groups deliver
// polylines (2001).
//
// Every item's cost (read_limits.h) is taken from the budget before it is kept; a subpath that
// does not fit whole is cut short, and once nothing fits the drawing ends there. At most
// kMaxPieces pieces are kept whatever the budget (the reader's absolute cap).
class ItemCollector {
public:
    ItemCollector(ImportReport& report, std::size_t fileBytes)
        : report_(report), budget_(itemBudget(fileBytes)) {}
    ~ItemCollector();

    // The group items go to from now on; `key` identifies the layer, empty for none.
    void setLayer(const std::string& key) { layer_ = key; }
    // `truncated`: the path lost pieces before it was painted (PathBuilder's limit).
    void add(Subpath&& sp, bool truncated = false);
    bool full() const { return full_; }
    // Pieces a path could still bring (an upper bound).
    std::size_t room() const { return full_ ? 0 : budget_.segsLeft(); }
    // Reports what was cut, then hands the items over.
    VectGroup* deliver();

private:
    struct Group {
        std::vector<Subpath> items;
        std::size_t pieces = 0;
        bool curves = false;
    };
    ImportReport& report_;
    CostBudget budget_;
    std::string layer_;
    std::vector<Group> groups_;
    std::map<std::string, std::size_t> index_;
    std::size_t pieces_ = 0;
    bool full_ = false;
    long long cut_ = 0;  // subpaths left out or cut short
};

// The current path while it is being built, in final (page) coordinates.
class PathBuilder {
public:
    void moveTo(Pt p);
    void lineTo(Pt p);
    void curveTo(Pt p1, Pt p2, Pt p3);
    void close();
    bool hasCurrent() const { return hasCurrent_; }
    // Path operators passed over for a point that is not a number or lies beyond
    // kMaxCoordinate.
    long long bad() const { return bad_; }
    Pt current() const { return current_; }
    // Pieces beyond `limit` (over all subpaths) are not kept; truncated() then tells.
    void setLimit(std::size_t limit) { limit_ = limit; }
    bool truncated() const { return truncated_; }
    // Hands the finished subpaths over (the path becomes empty).
    std::vector<Subpath> take();
    std::size_t subpathCount() const;
    void clear();

private:
    std::vector<Subpath> subpaths_;
    void addPiece(const Piece& piece);

    Pt current_;
    bool hasCurrent_ = false;
    long long bad_ = 0;
    std::size_t pieces_ = 0;
    std::size_t limit_ = SIZE_MAX;
    bool truncated_ = false;
};

// PostScript-based Illustrator body (between %%EndSetup and %%Trailer).
VectGroup* readAiPostScript(std::string_view bytes, ImportReport& report);
// The report's name for path points passed over by PathBuilder.
inline constexpr const char* kBadPoints = "path points with numbers out of range";
// PDF-based Illustrator file (Illustrator 9 and later), through libqpdf.
VectGroup* readAiPdf(std::string_view bytes, ImportReport& report);

}  // namespace cad::ai
