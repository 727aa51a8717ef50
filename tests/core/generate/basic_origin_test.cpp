// Program coordinates: the origin's pixel margins and the window size give the offsets every
// generator adds to drawing coordinates.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "view/origin.h"

namespace pv {
namespace {

Extents box(double minX, double maxX, double minY, double maxY) {
    Extents e;
    e.extend(minX, maxX, minY, maxY);
    return e;
}

TEST(AxisSigns, FourOrientationsAndAnyOtherValueActsAsThree) {
    struct Case {
        std::string side;
        int sx, sy;
        bool mirrored;
    };
    for (const Case& c : std::vector<Case>{{"0", 1, 1, false},
                                           {"1", 1, -1, true},
                                           {"2", -1, 1, true},
                                           {"3", -1, -1, false},
                                           {"", -1, -1, false},
                                           {"01", -1, -1, false}}) {
        const AxisSigns s = axisSigns(c.side);
        EXPECT_EQ(s.sx, c.sx) << c.side;
        EXPECT_EQ(s.sy, c.sy) << c.side;
        EXPECT_EQ(s.mirrored(), c.mirrored) << c.side;
    }
}

TEST(FitScale, LimitingAxisAndFallbacks) {
    EXPECT_DOUBLE_EQ(fitScale(808, 608, box(-20, 20, -10, 10)), 20);  // both fit exactly
    EXPECT_DOUBLE_EQ(fitScale(808, 208, box(-20, 20, -10, 10)), 10);  // height limits
    EXPECT_DOUBLE_EQ(fitScale(408, 608, box(0, 40, 5, 5)), 10);       // zero height: by width
    EXPECT_DOUBLE_EQ(fitScale(800, 600, box(3, 3, 4, 4)), 1);         // a single point
    EXPECT_DOUBLE_EQ(fitScale(800, 600, Extents{}), 1);               // nothing counted
}

TEST(OriginOffsets, CornerPutsTheNamedCornerOfACentredDrawingOnTheOrigin) {
    const Extents e = box(-20, 20, -10, 10);
    for (const char* side : {"0", "1", "2", "3"}) {
        for (auto [w, h] : std::vector<std::pair<int, int>>{{800, 600}, {1001, 333}}) {
            const OriginOffsets o = originOffsets(w, h, e, side, cornerMargins(w, h, e));
            EXPECT_NEAR(o.x, 20, 1e-9) << side << " " << w;
            EXPECT_NEAR(o.y, 10, 1e-9) << side << " " << w;
        }
    }
}

TEST(OriginOffsets, CentreAndMarginsFromTheNamedCorner) {
    const Extents e = box(-20, 20, -10, 10);  // fit 20 in 808 x 608
    for (const char* side : {"0", "1", "2", "3"}) {
        const OriginOffsets c = originOffsets(808, 608, e, side, centreMargins(808, 608));
        EXPECT_DOUBLE_EQ(c.x, 0) << side;
        EXPECT_DOUBLE_EQ(c.y, 0) << side;
        // Origin 40 px (2 units) in from the frame corner of the side.
        const OriginOffsets m = originOffsets(808, 608, e, side, {40, 60});
        EXPECT_DOUBLE_EQ(m.x, 20 - 2) << side;
        EXPECT_DOUBLE_EQ(m.y, 15 - 3) << side;
    }
    // Odd sizes: the centre margins are whole pixels, the window half is not.
    const OriginMargins odd = centreMargins(809, 609);
    EXPECT_DOUBLE_EQ(odd.x, 400);
    EXPECT_DOUBLE_EQ(odd.y, 300);
    const OriginOffsets o = originOffsets(809, 609, e, "0", odd);
    EXPECT_DOUBLE_EQ(o.x, 0.5 / fitScale(809, 609, e));
    EXPECT_DOUBLE_EQ(o.y, 0.5 / fitScale(809, 609, e));
}

TEST(OriginOffsets, CornerMarginsLeaveOneAxisAtZero) {
    const OriginMargins m = cornerMargins(808, 208, box(-20, 20, -10, 10));
    EXPECT_DOUBLE_EQ(m.y, 0);
    EXPECT_DOUBLE_EQ(m.x, (800 - 400) * 0.5);
}

}  // namespace
}  // namespace pv
