// The title: the animated heroine, a play button that pops in and breathes,
// the title music, and the hand-over to the room host (the home intro,
// house 16). The back key asks the host for its exit dialog.
#pragma once

#include "engine/core/ref.h"
#include "engine/scene/layer.h"
#include "engine/scene/scene.h"

namespace eng {
class Sprite;
class Touch;
}
class SpineNode;

class StartScene : public eng::Layer {
public:
    // Set by createScene before the layer is built; true hides the banner.
    static bool _isNoStart;
    // Sound is on (the HUD flips it; the room host reads it). Not persisted.
    static bool isSound;

    // The title layer alone in a new scene. Autoreleased.
    static eng::Scene* createScene(bool isNoStart);
    static StartScene* create();

    // Shows the loading cover, then switches to the room host for `house`.
    void setLoading(int house);
    // Makes the play button pop in (once).
    void buttonShow();

    bool init() override;
    void onEnter() override;

    // For tests and the tour.
    eng::Sprite* getPlayButton();
    SpineNode* getHeroine();
    int getIdleCounter() const { return idleCounter_; }

    static constexpr int kHomeIntroHouse = 16;

protected:
    StartScene() = default;

private:
    void start();
    void initAnimation();
    void onHeroineComplete();
    void onTitleTouchEnded(eng::Touch* touch);

    int idleCounter_ = 0;
    eng::WeakRef<eng::Node> background_;
    eng::WeakRef<eng::Node> holder_;
    eng::WeakRef<eng::Node> heroine_;
    eng::WeakRef<eng::Node> playButton_;
};
