/*
 * Applies the copy rule to the active batch through a kernel, or to one pixel, which is marked
 * only when copyPixel reports a change within the range image.
 */
#include "painting/DrawCopyManager.h"

#include "painting/PaintReference.h"

void DrawCopyManager::drawCopyData() {
    PaintView range;
    changed_ = PaintKernels::copy(makeBatch(range), activeRects_.data(), activeRects_.size(), dirty_);
}

void DrawCopyManager::onDrawCopyImage(int x, int y) {
    PaintView init = PaintView::of(initImage_.get());
    const PaintView range = PaintView::of(rangeImage_.get());
    if (PaintReference::copyPixel(init, PaintView::of(drawImage_.get()), &range, x, y)) {
        changed_ = true;
        markPixel(x, y);
    }
}
