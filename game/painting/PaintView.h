// A non-owning view of an 8-bit RGBA pixel buffer (4 bytes a pixel, rows
// stored top row first), the form in which the paint kernels and the
// reference see the face, draw and range images.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/render/image.h"

struct PaintView {
    uint8_t* data = nullptr;  // null: no image
    size_t len = 0;           // bytes that may be read or written
    int width = 0;
    int height = 0;

    bool present() const { return data != nullptr; }

    // A null image gives an absent view.
    static PaintView of(eng::Image* image) {
        if (!image) return {};
        return PaintView{image->getData(), image->getDataLen(), image->getWidth(), image->getHeight()};
    }
};
