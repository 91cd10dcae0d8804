/*
 * Applies the cover rule to the active batch with the weights in coverWeights_, or to one pixel
 * from its stamp's rect and radius_, marking it only if it changed.
 */
#include "painting/DrawCoverManager.h"

#include "painting/PaintReference.h"

void DrawCoverManager::drawCoverData() {
    PaintView range;
    changed_ = PaintKernels::cover(makeBatch(range), activeRects_.data(), activeRects_.size(), dirty_, coverWeights_);
}

void DrawCoverManager::onDrawCoverImage(const DrawRect& rect, int x, int y) {
    PaintView init = PaintView::of(initImage_.get());
    const PaintView range = PaintView::of(rangeImage_.get());
    if (PaintReference::coverPixel(init, PaintView::of(drawImage_.get()), &range, rect, radius_, x, y)) {
        changed_ = true;
        markPixel(x, y);
    }
}
