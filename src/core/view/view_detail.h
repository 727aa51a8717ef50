// What the view model and its rendering share: the pens and colours of the picture and the
// small conversions both use. Private to the view layer.
#pragma once

#include <cstdint>
#include <string>

#include "base/ports.h"
#include "cad/records.h"

namespace pv::viewdetail {

inline constexpr Pen kTravelPen{PenStyle::Dash, 1, {140, 235, 140}};
inline constexpr Pen kPathPen{PenStyle::Solid, 1, {0, 0, 255}};
inline constexpr Pen kArrowPen{PenStyle::Solid, 1, {183, 170, 255}};
inline constexpr Pen kFramePen{PenStyle::Solid, 2, {165, 165, 165}};
inline constexpr Pen kCrossPen{PenStyle::Solid, 2, {0, 0, 0}};
inline constexpr Pen kMarkerPen{PenStyle::Solid, 1, {255, 0, 0}};
inline constexpr Pen kHighlightPen{PenStyle::Solid, 2, {255, 0, 0}};
inline constexpr Color kEmptyBackground{240, 240, 240};
inline constexpr Color kBackground{255, 255, 255};
// How far (in device pixels) a drawn curve may stray from the true one.
inline constexpr double kDeviceTolerance = 0.25;
inline constexpr double kTwoPi = 6.283185307179586;

inline const char* lockedText(const Ui& ui) {
    return ui.say("图像已锁定，不能进行此操作！", "The image has been locked, can't do this!");
}

// Screen coordinates are the transform's results truncated toward zero. Points far outside any
// window are held to a range every painter takes without overflow.
inline int pixel(double v) {
    constexpr double kLimit = 1e8;
    if (!(v > -kLimit)) return v != v ? 0 : static_cast<int>(-kLimit);
    if (v > kLimit) return static_cast<int>(kLimit);
    return static_cast<int>(v);
}

inline int sideIndex(const std::string& side) {
    return side == "0" ? 0 : side == "1" ? 1 : side == "2" ? 2 : 3;
}

inline bool drawableCode(std::int32_t t) {
    return t == VECT_LINE || t == VECT_CIRC || t == VECT_BEZIER || t == VECT_ELLIPSE ||
           t == VECT_EARC || t == VECT_ARC;
}

}  // namespace pv::viewdetail
