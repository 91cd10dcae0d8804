// The kept horizontal mixes of the stretched-picture kernels
// (bilinearOverRunsRows in raster_sse2.cpp and raster_avx2.cpp).
//
// Along a row of an unturned draw v is fixed, so the first (horizontal) pass
// of the bilinear mix of a texture row depends only on the columns: runs of
// one draw that start at the same u with the same length (the rows of a
// rectangle) share it. The cache keeps the last two mixed texture rows, which
// is what consecutive target rows ask for (the rows y and y + 1 of one,
// y + 1 and y + 2 of the next). Each kernel decides the layout of the words.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/render/raster_kernels.h"

namespace eng::raster {

class MixedRowCache {
public:
    // The mix of texture row `y` for a run starting at `u`, `n` pixels long:
    // `words` words, filled by `mix(out)` unless kept. The row `keep` (a
    // pointer this returned before) stays.
    template <class Mix>
    const uint32_t* get(int32_t y, int32_t u, int n, std::size_t words, const uint32_t* keep, Mix&& mix) {
        for (Slot& s : slots_)
            if (s.valid && s.y == y && s.u == u && s.n == n) return s.words.data();
        Slot& s = slots_[0].valid && slots_[0].words.data() == keep ? slots_[1] : slots_[0];
        s.valid = true;
        s.y = y;
        s.u = u;
        s.n = n;
        if (s.words.size() < words) s.words.resize(words);
        mix(s.words.data());
        return s.words.data();
    }
    // The two texture rows a run blends and the weight of the lower one.
    // `mixOf(y)` gives the filler of row y's `words` words. At weight 0 the
    // general path's vertical mix gives the top row's bytes, so the row
    // below is not mixed (bottom is null).
    struct Rows {
        const uint32_t* top;
        const uint32_t* bottom;
        uint32_t fy;
    };
    template <class MixOf>
    Rows rowsFor(const RowRun& r, const SampleSpan& plane, std::size_t words, MixOf&& mixOf) {
        const int32_t cv = std::clamp(r.v, plane.minV, plane.maxV);
        const int32_t y = cv >> 16;
        const uint32_t fy = (static_cast<uint32_t>(cv) >> 8) & 0xff;
        const uint32_t* top = get(y, r.u, r.count, words, nullptr, mixOf(y));
        return {top, fy ? get(y + 1, r.u, r.count, words, top, mixOf(y + 1)) : nullptr, fy};
    }
    // Another draw (maybe another picture) comes next.
    void forget() { slots_[0].valid = slots_[1].valid = false; }

private:
    struct Slot {
        bool valid = false;
        int32_t y = 0, u = 0;
        int n = 0;
        std::vector<uint32_t> words;
    };
    Slot slots_[2];
};

}  // namespace eng::raster
