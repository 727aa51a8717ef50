// The HPGL reader's own pieces, shared by its files: hpgl_reader.cpp (the pass over the bytes and
// the file's entry point), hpgl_lexer.cpp (escape sequences, PCL and PJL wrappers, numbers and
// parameters), hpgl_commands.cpp (the instructions and the plot state they change) and
// hpgl_strokes.cpp (pen-down runs built into polylines and delivered as items).
#pragma once

#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "../read_limits.h"
#include "cad/import.h"

namespace cad::hpgl {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kOutScale = 25.4;   // plotter units -> delivered units
inline constexpr double kPluPerMm = 40.0;   // 1016 plotter units per inch
inline constexpr double kMaxNumber = 1e12;  // larger parameters are clamped
inline constexpr int kMaxArcPoints = 3600;  // points of a full circle at most (0.1 degree steps)
// Points kept for the whole drawing (the reader's absolute cap); below it the memory budget of
// read_limits.h applies. A few bytes of CI make thousands of points, so the cost of every stroke
// is counted before its points are kept: what does not fit is left out (a long stroke is cut
// short) and the report says how many strokes were.
inline constexpr std::size_t kMaxPoints = 4'000'000;
// Points farther out than this (plotter units; 250 km at 40 units per millimetre) are not
// drawable: such a point is passed over and counted.
inline constexpr double kMaxPlu = 1e10;
// An HPGL file is told from other bytes by its first commands: unless the first kSniffCommands
// two-letter mnemonics (or all there are) hold a known command and more known than unknown
// ones, the file is refused.
inline constexpr int kSniffCommands = 64;
inline constexpr char kEsc = 27;

struct Pt {
    double x = 0, y = 0;
};

inline bool operator==(const Pt& p, const Pt& q) {
    return p.x == q.x && p.y == q.y;
}

inline bool isLetter(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
inline unsigned char upper(unsigned char c) {
    return (c >= 'a' && c <= 'z') ? c - 32 : c;
}
inline bool isNumberStart(unsigned char c) {
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

class HpglReader {
public:
    HpglReader(std::string_view in, const ReadOptions& options, ImportReport& report)
        : in_(in), report_(report), budget_(itemBudget(in.size())) {
        double tolMm =
            options.tolerance > 0 && std::isfinite(options.tolerance) ? options.tolerance : 1e-4;
        tolerance_ = tolMm * kPluPerMm;
        resetPlotState();
    }

    void run();
    VectGroup* deliver();
    bool refused() const { return refused_; }

private:
    struct PenGroup {
        int pen = 0;
        std::vector<std::vector<Pt>> items;
    };

    // --- the bytes (hpgl_lexer.cpp) ---
    void skipEscape();
    void skipPcl();
    void skipPjl();
    std::vector<double> params();
    std::optional<double> number();
    void skipToTerminator(char terminator);

    // --- the instructions (hpgl_commands.cpp) ---
    void command();
    void note(std::string_view kind);
    void resetPlotState();
    void defaults();
    Pt toPlu(double ux, double uy) const;
    Pt deltaToPlu(double dx, double dy) const;
    Pt toUser(const Pt& p) const;
    void plot(const std::vector<double>& p, bool relative);
    void polylineEncoded();
    void circle(const std::vector<double>& p);
    void arc(const std::vector<double>& p, bool relative);
    void arc3(const std::vector<double>& p, bool relative);
    void rectangle(const std::vector<double>& p, bool relative);
    void wedge(const std::vector<double>& p);
    void scale(const std::vector<double>& p);
    void inputP1P2(const std::vector<double>& p, bool percent);
    void arcPoints(const Pt& centreUser, double radiusUser, double startRad, double sweepRad,
                   std::vector<Pt>& out) const;

    // --- the strokes (hpgl_strokes.cpp) ---
    void moveTo(const Pt& p);
    void flush(bool close = false);
    void push(const Pt& p);
    void startRun();
    void addShape(const std::vector<Pt>& pts);
    void setPen(int pen);

    // --- telling a plot file from other bytes (hpgl_reader.cpp) ---
    bool judged() const { return known_ + unknown_ >= kSniffCommands; }
    void judge();

    std::string_view in_;
    std::size_t pos_ = 0;
    ImportReport& report_;
    double tolerance_ = 0;  // in plotter units

    bool pcl_ = false;  // between ESC%#A and ESC%#B
    bool penDown_ = false;
    bool relative_ = false;
    bool polygonMode_ = false;
    bool newSubpolygon_ = false;
    Pt cur_;               // plotter units
    int pen_ = 1;          // drawing before any SP draws with pen 1
    char terminator_ = 3;  // label terminator (ETX)
    std::vector<Pt> run_;  // the pen-down run being drawn, plotter units

    // Scaling: plotter = offset + factor * user.
    bool scaling_ = false;
    double sx_ = 1, sy_ = 1, ox_ = 0, oy_ = 0;
    std::vector<double> scaleArgs_;
    Pt p1_, p2_;
    double pageW_ = 10900, pageH_ = 7650;  // hard-clip limits until PS says otherwise

    std::vector<PenGroup> groups_;
    std::map<int, std::size_t> groupOfPen_;
    std::size_t points_ = 0;
    CostBudget budget_;
    bool full_ = false;            // the budget is spent: further strokes are only counted
    long long cut_ = 0;            // strokes left out or cut short
    long long bad_ = 0;            // points out of range
    int known_ = 0, unknown_ = 0;  // of the first kSniffCommands commands
    bool refused_ = false;
    bool truncated_ = false;  // the run being drawn lost points to the budget
    // Skipped commands, counted here and handed to the report at the end in order of meeting
    // (a garbled file can hold many thousands of them).
    std::vector<std::pair<std::string, int>> skipped_;
    std::map<std::string, std::size_t> skippedIndex_;
};

}  // namespace cad::hpgl
