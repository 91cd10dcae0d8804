// Kept samples of stretched pictures, for renderers that draw the same frame
// again and again (the hosts' windows).
//
// An unturned draw of a picture at any scale samples, at each pixel, the
// texels its plane gives for that pixel alone. When a later flush draws the
// same picture (same pixels) with the same plane over the same box, those
// samples are the same words, so they are kept once and the draw becomes a
// 1:1 copy from them: the program, tint and blend still apply per pixel as
// before, so the bytes are those of sampling again. A draw is kept the second
// flush in a row it is seen (a moving picture never is), and dropped once a
// flush goes by without it.
#pragma once

#include <cstdint>
#include <vector>

#include "raster_internal.h"

namespace eng::raster {

class SampleCache {
public:
    // Turns the draws of `frame` whose samples are kept into copies from them
    // (keeping those seen again), before the frame is executed. `revisions`
    // holds each command's picture revision. Returns how many draws copy.
    int apply(Renderer::Frame& frame, const std::vector<uint64_t>& revisions, const Kernels& kernels, int width,
              int height);
    // Words kept now (for tests and the budget).
    size_t keptWords() const;

private:
    struct Key {
        const uint32_t* texels;
        uint64_t revision;
        int32_t stride, minU, maxU, minV, maxV;
        int64_t uBase, vBase, du, dvRow;
        TextureFilter filter;
        IRect box;  // the pixels kept: the shape's box on the target
        bool operator==(const Key&) const = default;
    };
    struct Entry {
        Key key;
        std::vector<uint32_t> samples;  // box-sized, empty until filled
        bool usedNow = false;
    };
    std::vector<Entry> entries_;
};

}  // namespace eng::raster
