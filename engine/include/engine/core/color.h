// 8-bit and float colours.
#pragma once

#include <cstdint>

namespace eng {

// Plain value types for colours, with channels held as bytes (0 to 255) or as floats where 1 is
// full intensity. All default to opaque white, so an untouched colour leaves a multiplied tint
// unchanged. The inline helpers below convert between the four-channel forms.
struct Color3B {
    uint8_t r = 255, g = 255, b = 255;
    constexpr Color3B() = default;
    constexpr Color3B(uint8_t r_, uint8_t g_, uint8_t b_) : r(r_), g(g_), b(b_) {}
    constexpr bool operator==(const Color3B& o) const { return r == o.r && g == o.g && b == o.b; }
    constexpr bool operator!=(const Color3B& o) const { return !(*this == o); }

    static constexpr Color3B white() { return {255, 255, 255}; }
    static constexpr Color3B black() { return {0, 0, 0}; }
    // The engine's own gray (166, 166, 166); the game's "gray mark" is 165.
    static constexpr Color3B gray() { return {166, 166, 166}; }
};

struct Color4B {
    uint8_t r = 255, g = 255, b = 255, a = 255;
    constexpr Color4B() = default;
    constexpr Color4B(uint8_t r_, uint8_t g_, uint8_t b_, uint8_t a_) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr Color4B(Color3B c, uint8_t a_) : r(c.r), g(c.g), b(c.b), a(a_) {}
    constexpr bool operator==(const Color4B& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
    constexpr Color3B rgb() const { return {r, g, b}; }
};

// Channels are not clamped here, so values outside 0..1 survive until toColor4B narrows them.
struct Color4F {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color4F() = default;
    constexpr Color4F(float r_, float g_, float b_, float a_) : r(r_), g(g_), b(b_), a(a_) {}
    constexpr bool operator==(const Color4F& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};

inline Color4F toColor4F(Color4B c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f}; }
// Out-of-range input saturates first, because converting a float that does not fit uint8_t is
// undefined.
inline uint8_t unitToByte(float v) {
    if (v <= 0) return 0;
    if (v >= 1) return 255;
    // Adding 0.5 makes the truncating cast round to nearest: 0.5 gives 127.5 + 0.5 = 128. Bytes
    // from toColor4F therefore come back unchanged.
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}
inline Color4B toColor4B(Color4F c) { return {unitToByte(c.r), unitToByte(c.g), unitToByte(c.b), unitToByte(c.a)}; }

}  // namespace eng
