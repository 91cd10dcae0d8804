// Frame-to-frame reuse: which parts of the target a flush must redraw when
// the previous flush's result is still in it.
//
// A pixel's final value depends only on the draws that can touch it, in
// order, and on what they read. When both flushes begin by clearing the whole
// target, a pixel that no changed, added or removed draw can touch comes out
// of the new flush with the bytes it already has. So the areas to redraw are
// the boxes of the draws that differ, old and new; executing the flush with
// every clip cut down to such an area gives the same bytes there as
// executing it whole (coverage, samples and masks are per pixel).
#pragma once

#include <cstdint>
#include <vector>

#include "raster_internal.h"

namespace eng::raster {

// What a flush drew, kept to compare the next one with. Commands are stored
// as recorded (before occlusion trimming), with the revision of the picture
// each command read (0 for commands reading none).
struct RetainedFrame {
    bool valid = false;
    std::vector<Command> commands;
    std::vector<Edge> edges;
    std::vector<uint64_t> revisions;
};

// True when `frame` can be compared with (and kept for) another flush: it
// begins with a clear of the whole target and builds every mask it reads.
bool isReusable(const Renderer::Frame& frame, int width, int height);

// The revision of the picture each command reads (0 for commands reading none).
std::vector<uint64_t> pictureRevisions(const Renderer::Frame& frame);

// The areas of the target where `now` may give other bytes than `before`
// gave: a few disjoint rectangles, empty when nothing changed, the whole
// target when most of it did.
std::vector<IRect> changedAreas(const RetainedFrame& before, const Renderer::Frame& now,
                                const std::vector<uint64_t>& nowRevisions, int width, int height);

void retain(RetainedFrame& into, const Renderer::Frame& frame, std::vector<uint64_t> revisions);

// Where each command may write: its clip and (shapes) its column range.
struct Extent {
    IRect clip;
    int colBegin, colEnd;
};
std::vector<Extent> extentsOf(const Renderer::Frame& frame);

// Cuts every command's extent (as saved by extentsOf) down to `area`, so
// that executing the frame rewrites that rectangle and nothing else.
void restrictToArea(Renderer::Frame& frame, const std::vector<Extent>& saved, const IRect& area);

}  // namespace eng::raster
