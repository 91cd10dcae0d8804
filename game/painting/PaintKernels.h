// The fast stamp walks of the painting engine. Instead of testing every
// pixel of a stamp's box, each stamp is cut into row spans already clipped
// to the face (columns 0..W-1, rows y = 1..H, the face's and the draw
// image's data) and to the brush circle; a span is then copied with one
// memmove or blended by PaintBlend (cover weights read in sequence from a
// per-radius disc). The bytes are exactly those of PaintReference::paint
// (tests and benchmarks hold them to it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "painting/DrawRect.h"
#include "painting/PaintView.h"

// The face pixels written since the last refresh, as one column interval per
// stored row (rows counted from the top): what the texture must copy.
class PaintDirty {
public:
    bool empty() const { return maxRow_ < minRow_; }
    void add(int64_t x0, int64_t x1, int64_t row);
    // True when (col, row) lies in the interval of its row.
    bool contains(int64_t col, int64_t row) const;
    // Forgets everything (keeps the storage).
    void clear();

    // fn(row, x0, x1) for every dirty row, top to bottom.
    template <class Fn>
    void forEachRow(Fn&& fn) const {
        for (int64_t row = minRow_; row <= maxRow_; ++row) {
            const size_t r = static_cast<size_t>(row);
            if (rowMin_[r] <= rowMax_[r]) fn(row, rowMin_[r], rowMax_[r]);
        }
    }

    int64_t minRow() const { return minRow_; }
    int64_t maxRow() const { return maxRow_; }

private:
    std::vector<int64_t> rowMin_, rowMax_;  // rowMin_ > rowMax_: clean row
    int64_t minRow_ = 0, maxRow_ = -1;
};

// Cover weights for one radius, kept between ticks by the caller:
//  - by squared distance from the stamp centre, pairs (w, 1 - w), grown on
//    demand (any stamp shape);
//  - for circles of a modest radius, the whole disc as rows of w and of
//    1 - w indexed by (dx, dy), so a span reads its weights in sequence.
struct CoverWeightTable {
    int radius = 0;
    std::vector<float> pairs;  // 2 floats per squared distance 0..size-1
    int discHalf = -1;         // discs cover dx, dy in -discHalf..discHalf; -1: none
    std::vector<float> discW, discOmw;

    // Makes entries 0..maxDist2 valid; false when that is too big to table
    // (the walk then computes each weight itself).
    bool ensure(int radius, int64_t maxDist2);
    // Builds the disc for `radius` if it is small enough; false otherwise.
    bool ensureDisc(int radius);
};

class PaintKernels {
public:
    struct Batch {
        PaintView init;                   // the face, written in place
        PaintView draw;                   // addressed with the face's offsets
        const PaintView* range = nullptr; // null or absent: no range test
        int radius = 0;                   // the circle test and cover weight use this
    };

    // Each returns true when any face pixel was written and widens `dirty`.
    static bool copy(const Batch& batch, const DrawRect* rects, size_t count, PaintDirty& dirty);
    static bool cover(const Batch& batch, const DrawRect* rects, size_t count, PaintDirty& dirty,
                      CoverWeightTable& weights);
    static bool clear(const Batch& batch, const DrawRect* rects, size_t count, PaintDirty& dirty);
};
