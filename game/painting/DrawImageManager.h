// The painting engine the rooms use: one instance, a child of the running
// scene at z-order 1000. A stroke is set up with addDrawImage, fed with
// touch points (each queues stamps) and ended with onEndTouch; every 0.05 s
// the tick paints up to 100 queued stamps (50 for cover) and refreshes the
// face sprite's texture. When the queue has drained after a stroke ended,
// the draw and range images are dropped; the painted faces stay cached.
#pragma once

#include <string>

#include "engine/core/geometry.h"
#include "painting/DrawCopyManager.h"

class DrawImageManager : public DrawCopyManager {
public:
    // The singleton; made on first use and added to the running scene (which
    // then owns it). Without a running scene it is made anyway, warns, and
    // lives only until the end of the frame.
    static DrawImageManager* getInstance();
    // A fresh, unregistered instance (autoreleased): all lists empty, no
    // images, last point (0, 0).
    static DrawImageManager* create();

    // Sets up a stroke: the face sprite (held weakly), the brush and the three
    // images, looked up in their caches. An empty or non-".png" range name
    // means no range test.
    void addDrawImage(eng::Sprite* sprite, std::string initName, std::string drawName, std::string rangeName,
                      DRAWTYPE type, int radius, bool isAuto);

    // Touch points in the face sprite's node space. While no stroke is set up
    // (none yet, or its images were dropped) points are ignored, as are
    // non-finite or far-off points (with a warning).
    void onBeganTouch(const eng::Vec2& p);
    void onMovedTouch(const eng::Vec2& p, bool updateLast);
    // Ends the stroke; queued stamps still drain on the next ticks.
    void onEndTouch();

    // Queue one circle stamp at p / one strip stamp centred on p.
    void decodePointVector(const eng::Vec2& p);
    void decodeLineVector(const eng::Vec2& p, bool horizontal);

    // The 0.05 s tick (scheduled while on stage).
    void update(float dt) override;
    void onEnter() override;
    void onExit() override;

    const eng::Vec2& getLastPoint() const { return lastPoint_; }
    bool isStrokeEnded() const { return strokeEnded_; }
    // True between addDrawImage and the end-of-stroke drop.
    bool hasStroke() const { return initImage_ && drawImage_; }

    static constexpr float kTickInterval = 0.05f;
    static constexpr int kZOrder = 1000;
    // Points farther out than this (node pixels) are rejected as bad input.
    static constexpr float kMaxCoordinate = 16777216.0f;

protected:
    DrawImageManager() = default;
    ~DrawImageManager() override;

private:
    bool acceptPoint(const eng::Vec2& p, const char* where);

    eng::Vec2 lastPoint_;
    bool strokeEnded_ = false;
    bool warnedIdle_ = false;  // one debug line per run of ignored points

    static DrawImageManager* _s_instance;
};
