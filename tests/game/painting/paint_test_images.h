// In-memory RGBA buffers for the painting tests (no content files).
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "painting/PaintView.h"

struct TestPixels {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> bytes;

    TestPixels() = default;
    TestPixels(int w, int h, uint8_t fill = 0) : width(w), height(h), bytes(static_cast<size_t>(w) * h * 4, fill) {}

    PaintView view() { return PaintView{bytes.data(), bytes.size(), width, height}; }
    // Stored pixel (column, row from the top).
    uint8_t* at(int col, int row) { return bytes.data() + 4 * (static_cast<size_t>(row) * width + col); }

    static TestPixels random(int w, int h, std::mt19937& rng) {
        TestPixels p(w, h);
        std::uniform_int_distribution<int> byte(0, 255);
        for (auto& b : p.bytes) b = static_cast<uint8_t>(byte(rng));
        return p;
    }
};
