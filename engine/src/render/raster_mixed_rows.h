// The kept horizontal mixes of the stretched-picture kernels
// (bilinearOverRunsRows in raster_sse2.cpp and raster_avx2.cpp).
//
// Along a row of an unturned draw v is fixed, so the first (horizontal) pass
// of the bilinear mix of a texture row depends only on the columns: runs of
// one draw that start at the same u with the same length (the rows of a
// rectangle) share it. Consecutive target rows ask for the rows y and y + 1
// of one, y + 1 and y + 2 of the next; a row the renderer draws around a
// later opaque box comes in several runs, each asking for its own pair. The
// cache keeps the last few mixed rows. Each kernel decides the layout of the
// words.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/render/raster_kernels.h"

namespace eng::raster {

class MixedRowCache {
public:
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
        Lane& lane = laneFor(r.u, r.count);
        const uint32_t* top = lane.get(y, words, nullptr, mixOf(y));
        return {top, fy ? lane.get(y + 1, words, top, mixOf(y + 1)) : nullptr, fy};
    }
    // Another draw (maybe another picture) comes next.
    void forget() {
        for (Lane& l : lanes_) l.valid = false;
        last_ = nullptr;
    }

private:
    struct Slot {
        bool valid = false;
        int32_t y = 0;
        std::vector<uint32_t> words;
    };
    // The rows mixed for runs that start at one u with one length.
    struct Lane {
        bool valid = false;
        int32_t u = 0;
        int n = 0;
        uint64_t used = 0;
        Slot slots[2];
        // The mix of texture row `y`: `words` words, filled by `mix(out)`
        // unless kept. The row `keep` (a pointer this returned before) stays.
        template <class Mix>
        const uint32_t* get(int32_t y, std::size_t words, const uint32_t* keep, Mix&& mix) {
            for (Slot& s : slots)
                if (s.valid && s.y == y) return s.words.data();
            Slot& s = slots[0].valid && slots[0].words.data() == keep ? slots[1] : slots[0];
            s.valid = true;
            s.y = y;
            if (s.words.size() < words) s.words.resize(words);
            mix(s.words.data());
            return s.words.data();
        }
    };
    Lane& laneFor(int32_t u, int n) {
        if (last_ && last_->u == u && last_->n == n) return *last_;
        ++clock_;
        Lane* pick = nullptr;
        for (Lane& l : lanes_) {
            if (l.valid && l.u == u && l.n == n) {
                pick = &l;
                break;
            }
            if (!pick || !l.valid || (pick->valid && l.used < pick->used)) pick = &l;
        }
        if (!pick->valid || pick->u != u || pick->n != n) {
            pick->valid = true;
            pick->u = u;
            pick->n = n;
            pick->slots[0].valid = pick->slots[1].valid = false;
        }
        pick->used = clock_;
        last_ = pick;
        return *pick;
    }
    // A row drawn around a later opaque box comes in a few runs, each with
    // its own pair of rows.
    Lane lanes_[3];
    Lane* last_ = nullptr;
    uint64_t clock_ = 0;
};

}  // namespace eng::raster
