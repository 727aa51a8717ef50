#include "view/origin.h"

#include <cmath>

namespace pv {

namespace detail {
// A worker's own copy while it runs a job (see app/jobs.h); null on every other thread.
thread_local OriginState* workerOrigin = nullptr;
}  // namespace detail

OriginState& origin() {
    static OriginState s;
    return detail::workerOrigin ? *detail::workerOrigin : s;
}

AxisSigns axisSigns(const std::string& originSide) {
    if (originSide == "0") return {1, 1};
    if (originSide == "1") return {1, -1};
    if (originSide == "2") return {-1, 1};
    return {-1, -1};
}

double fitScale(int width, int height, const Extents& e) {
    const double x = e.maxX - e.minX, y = e.maxY - e.minY;
    const double w = width - 8, h = height - 8;
    const double fit = y * w < x * h ? w / x : h / y;
    return std::isfinite(fit) && fit > 0 ? fit : 1.0;
}

OriginMargins cornerMargins(int width, int height, const Extents& e) {
    const double fit = fitScale(width, height, e);
    const double x = e.maxX - e.minX, y = e.maxY - e.minY;
    return {((width - 8) - x * fit) * 0.5, ((height - 8) - y * fit) * 0.5};
}

OriginMargins centreMargins(int width, int height) {
    return {static_cast<double>(width / 2 - 4), static_cast<double>(height / 2 - 4)};
}

OriginOffsets originOffsets(int width, int height, const Extents& e, const std::string& originSide,
                            OriginMargins m) {
    const AxisSigns s = axisSigns(originSide);
    const double w = width, h = height;
    const double screenX = s.sx > 0 ? m.x + 4 : w - m.x - 4;
    const double screenY = s.sy > 0 ? h - m.y - 4 : m.y + 4;
    const double fit = fitScale(width, height, e);
    return {s.sx * (w / 2 - screenX) / fit, s.sy * (screenY - h / 2) / fit};
}

}  // namespace pv
