// Private helpers of the action sources.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace eng::detail {

// Tolerance when comparing accumulated times with durations.
constexpr double kTimeEpsilon = 1e-6;

// update(1) is the end of the action's own time: the owner (step, a
// container, an ease) passes exactly 1 then and only then. Eased values pass
// 1 in between (back curves overshoot), so snapping to end values on t >= 1
// would end the action early.
inline bool atEnd(float t) { return t == 1.0f; }

template <class T>
T* autoreleased(T* a) {
    a->autorelease();
    return a;
}

inline uint8_t lerpByte(int from, int to, float t) {
    const long v = std::lround(from + (to - from) * static_cast<double>(t));
    return static_cast<uint8_t>(std::clamp<long>(v, 0, 255));
}

}  // namespace eng::detail
