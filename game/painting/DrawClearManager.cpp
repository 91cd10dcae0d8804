/*
 * Applies the clear rule in two ways: a kernel call over the active batch, and a single-pixel
 * version that marks what it changed.
 */
#include "painting/DrawClearManager.h"

#include "painting/PaintReference.h"

void DrawClearManager::drawClearData() {
    PaintView range;
    changed_ = PaintKernels::clear(makeBatch(range), activeRects_.data(), activeRects_.size(), dirty_);
}

void DrawClearManager::onDrawClearImage(int x, int y) {
    PaintView init = PaintView::of(initImage_.get());
    if (PaintReference::clearPixel(init, PaintView::of(drawImage_.get()), x, y)) {
        changed_ = true;
        markPixel(x, y);
    }
}
