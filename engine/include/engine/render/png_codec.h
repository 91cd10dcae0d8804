// PNG decoding and encoding in memory. Every colour type and bit depth is
// converted to 8-bit RGBA, straight alpha, top row first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

struct DecodedPng {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4 bytes
};

// Largest side accepted by the decoder; bigger files are refused as damaged
// rather than allocating gigabytes for a corrupt header.
constexpr int kMaxPngSide = 16384;

// Decodes `size` bytes. On failure returns false, leaves `out` empty and puts
// libpng's reason (or ours) into `error`; never throws, never aborts.
bool decodePng(const uint8_t* data, size_t size, DecodedPng& out, std::string& error);

// Encodes an RGBA buffer (straight alpha, top row first) as an 8-bit RGBA
// PNG. Returns false with `error` set on failure (bad size, libpng error).
bool encodePng(const uint8_t* rgba, int width, int height, std::vector<uint8_t>& out, std::string& error);

// True when the bytes start with the PNG signature.
bool hasPngSignature(const uint8_t* data, size_t size);

}  // namespace eng
