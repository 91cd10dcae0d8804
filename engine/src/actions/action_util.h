// Private helpers of the action sources.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace eng::detail {

// Tolerance when comparing accumulated times with durations.
constexpr double kTimeEpsilon = 1e-6;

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
