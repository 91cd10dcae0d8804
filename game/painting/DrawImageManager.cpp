/*
 * Turns touch points into stamps and paints them in limited batches on a timer. onBeganTouch and
 * onMovedTouch only append rectangles to pendingRects_; update moves a budgeted number of them
 * into activeRects_, runs the rule chosen by drawType_ and then calls addSpriteTexture.
 * addDrawImage has to come first, since points are ignored while no stroke is set up. onEndTouch
 * merely sets a flag, so queued stamps are still painted before the images are released.
 */
#include "painting/DrawImageManager.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "painting/PaintReference.h"

DrawImageManager* DrawImageManager::_s_instance = nullptr;

namespace {

const char* const kTickKey = "DrawImageManager::update";

int32_t truncInt(float v) { return PaintReference::truncToInt(v); }

}  // namespace

DrawImageManager* DrawImageManager::create() {
    auto* manager = new DrawImageManager();
    manager->autorelease();
    return manager;
}

// The running scene owns the manager and _s_instance is only a plain pointer to it. The destructor
// clears it, so the first call after the manager is gone builds a new one.
DrawImageManager* DrawImageManager::getInstance() {
    if (_s_instance) return _s_instance;
    DrawImageManager* manager = create();
    _s_instance = manager;
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene) {
        ENG_WARN("DrawImageManager", "getInstance: no running scene; the painter lives until the end of this frame");
        return manager;
    }
    scene->addChild(manager, kZOrder);
    return manager;
}

DrawImageManager::~DrawImageManager() {
    if (_s_instance == this) _s_instance = nullptr;
}

void DrawImageManager::addDrawImage(eng::Sprite* sprite, std::string initName, std::string drawName,
                                    std::string rangeName, DRAWTYPE type, int radius, bool isAuto) {
    setSprite(sprite);
    setIsAuto(isAuto);
    setRadius(radius);
    setDrawType(type);
    setInitImage(getInitImageIcon(initName));
    setDrawImage(getDrawImageIcon(drawName));
    setRangeImage(getRangeImageIcon(rangeName));
    warnedIdle_ = false;
}

bool DrawImageManager::acceptPoint(const eng::Vec2& p, const char* where) {
    if (!hasStroke()) {
        // The pencils send moves without a set-up; nothing to paint into.
        if (!warnedIdle_) ENG_DEBUG("DrawImageManager", "%s: no stroke set up, point ignored", where);
        warnedIdle_ = true;
        return false;
    }
    // Tested before truncInt sees a coordinate. NaN needs the isfinite test, as the comparisons
    // with the limit alone would let it pass.
    if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > kMaxCoordinate ||
        std::fabs(p.y) > kMaxCoordinate) {
        ENG_WARN("DrawImageManager", "%s: point (%g, %g) is not a usable face position; ignored", where, p.x, p.y);
        return false;
    }
    return true;
}

void DrawImageManager::onBeganTouch(const eng::Vec2& p) {
    if (!acceptPoint(p, "onBeganTouch")) return;
    // Cancels a pending release, so a stroke begun while the last one drains keeps its images.
    strokeEnded_ = false;
    lastPoint_ = p;
    decodePointVector(p);
}

void DrawImageManager::onMovedTouch(const eng::Vec2& p, bool updateLast) {
    if (!acceptPoint(p, "onMovedTouch")) return;
    decodePointVector(p);
    if (isAuto_) {
        // One strip per pixel step along the major axis, from the previous
        // point up to one step short of p (p has its circle already).
        const float dx = p.x - lastPoint_.x;
        const float dy = p.y - lastPoint_.y;
        // When dx is 0 this is infinite or NaN, but then the second branch runs and uses offset 0.
        // For a move by (10, 5) the slope is 0.5 and ten upright strips go from (0, 0) to (9, 4.5)
        // relative to lastPoint_.
        const float slope = dy / dx;
        if (std::fabs(dx) > std::fabs(dy)) {
            const int32_t n = std::min(truncInt(std::fabs(dx > 0 ? dx + 0.5f : dx - 0.5f)), PaintReference::kMaxStripsPerMove);
            for (int32_t i = 0; i < n; ++i) {
                const float s = static_cast<float>(dx > 0 ? i : -i);
                decodeLineVector(eng::Vec2(lastPoint_.x + s, lastPoint_.y + s * slope), false);
            }
        } else {
            const int32_t n = std::min(truncInt(std::fabs(dy > 0 ? dy + 0.5f : dy - 0.5f)), PaintReference::kMaxStripsPerMove);
            for (int32_t i = 0; i < n; ++i) {
                const float s = static_cast<float>(dy > 0 ? i : -i);
                const float offset = dx == 0 ? 0.0f : s / slope;
                decodeLineVector(eng::Vec2(lastPoint_.x + offset, lastPoint_.y + s), true);
            }
        }
    }
    // With updateLast false, the next move draws its strips from the same old point again.
    if (updateLast) lastPoint_ = p;
}

void DrawImageManager::onEndTouch() { strokeEnded_ = true; }

void DrawImageManager::decodePointVector(const eng::Vec2& p) {
    if (!acceptPoint(p, "decodePointVector")) return;
    const float r = static_cast<float>(radius_);
    pendingRects_.push_back(DrawRect{truncInt(p.x - r), truncInt(p.x + r), truncInt(p.y - r), truncInt(p.y + r), truncInt(p.x),
                                     truncInt(p.y), true});
}

void DrawImageManager::decodeLineVector(const eng::Vec2& p, bool horizontal) {
    if (!acceptPoint(p, "decodeLineVector")) return;
    // Copy strips are eleven pixels thick so that fast strokes leave no gaps.
    const int thickness = drawType_ == DRAW_COPY ? 5 : 0;
    // A strip lies across the movement: at (100, 50) with radius 10, an upright copy strip spans x
    // 95 to 105 and y 40 to 60.
    const float hx = static_cast<float>(horizontal ? radius_ : thickness);
    const float hy = static_cast<float>(horizontal ? thickness : radius_);
    pendingRects_.push_back(DrawRect{truncInt(p.x - hx), truncInt(p.x + hx), truncInt(p.y - hy), truncInt(p.y + hy), truncInt(p.x),
                                     truncInt(p.y), false});
}

void DrawImageManager::update(float) {
    if (pendingRects_.empty()) {
        if (strokeEnded_) {
            // Stroke over and drained: free its draw and range images.
            strokeEnded_ = false;
            drawIcons_.clear();
            rangeIcons_.clear();
            drawImage_ = nullptr;
            rangeImage_ = nullptr;
            sprite_.reset();
        }
        return;
    }
    // Every stamp counts against the budget, also those that paint nothing.
    const size_t budget = drawType_ == DRAW_COVER ? 50 : 100;
    // With 120 clear stamps queued, one tick paints 100 and the next 20; only the tick after that
    // finds the queue empty and can release the images.
    const size_t n = std::min(pendingRects_.size(), budget);
    activeRects_.assign(pendingRects_.begin(), pendingRects_.begin() + static_cast<std::ptrdiff_t>(n));
    pendingRects_.erase(pendingRects_.begin(), pendingRects_.begin() + static_cast<std::ptrdiff_t>(n));
    switch (drawType_) {
    case DRAW_COPY: drawCopyData(); break;
    case DRAW_COVER: drawCoverData(); break;
    case DRAW_CLEAR: drawClearData(); break;
    // A type without a rule still uses up its stamps, so the queue drains.
    default: changed_ = false; break;
    }
    activeRects_.clear();
    addSpriteTexture();
}

void DrawImageManager::onEnter() {
    DrawCopyManager::onEnter();
    // onExit cancels the timer by this same key, so the two must stay equal.
    schedule([this](float dt) { update(dt); }, kTickInterval, eng::kRepeatForever, 0.0f, kTickKey);
}

void DrawImageManager::onExit() {
    unschedule(kTickKey);
    DrawCopyManager::onExit();
}
