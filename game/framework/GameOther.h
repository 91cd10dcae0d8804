// Static helpers and shared values every layer of the game uses: window
// scales for the 768 x 1024 design canvas, hit tests on nodes and skeletons,
// colour marks, sprite copies and captures, name parsing, platform file
// names, press feedback, star sparkles and the reward-lock test.
//
// Main thread only.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/ref.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"
#include "engine/render/sprite.h"
#include "engine/scene/node.h"

namespace eng {
class Image;
class SkeletonNode;
}  // namespace eng

class GameOther {
public:
    // ---- shared values -----------------------------------------------------
    static float _volume;    // effects volume applied when a house is built
    static float bgVolume;   // music volume applied when a house is built
    static bool isMenuTouch; // the menu HUD may handle touches
    // The list image lifted by the current touch; not retained.
    static eng::WeakRef<eng::Node> listTouchingNode;
    // Saved frames of lifted list images, keyed by the image node (weak: an
    // entry whose node has gone reads null and is skipped / dropped).
    struct SavedFrame {
        eng::WeakRef<eng::Node> node;
        eng::Ref<eng::SpriteFrame> frame;
    };
    static std::vector<SavedFrame>& listSpriteFrameMap;
    // Star sparkles on screen, each retained until clearEffect().
    static std::vector<eng::Ref<eng::Sprite>>& starVector;

    // The "gray" mark: shown but not usable.
    static constexpr uint8_t kGrayMark = 165;

    // ---- window scales (W, H: the window in points) -------------------------
    static float getWindowBigScale();    // max(W / 768, H / 1024)
    static float getWindowSmallScale();  // min(W / 768, H / 1024)
    static float getWindwoWidthScale();  // W / 768
    static float getWindwoHeightScale(); // H / 1024

    // ---- hit tests (point in world coordinates) ------------------------------
    // The game's tap test: inside (0, 0, content size) in the node's space,
    // edges included. Unless `skipChecks`, a hidden node, a node with a hidden
    // parent or of opacity 0 is never hit. A null node is never hit.
    static bool getIsClickNode(eng::Node* node, const eng::Vec2& point, bool skipChecks);
    // `point` in `node`'s space against the skeleton's bounding-box size,
    // from that space's origin (not where the skeleton is drawn).
    static bool getIsSkeletonNode(eng::SkeletonNode* skeleton, eng::Node* node, const eng::Vec2& point);
    // `point` inside the skeleton's bounding box where it is drawn (in its
    // parent's space), with the same visibility checks.
    static bool getIsSkeletonDrawnBox(eng::SkeletonNode* skeleton, const eng::Vec2& point);
    // `point` in the skeleton's own space against its bounding-box size. The
    // integer is unused (kept for callers).
    static bool getIsSkeletonRectNode(eng::SkeletonNode* skeleton, const eng::Vec2& point, int n);
    // A square of side `side` centred on the point touches the node's scaled
    // content box. The parent's visibility does not matter.
    static bool getIsClickRectNode(eng::Node* node, const eng::Vec2& point, int side, bool skipChecks);

    // ---- node utilities ------------------------------------------------------
    // Product of the scales of the node and all its ancestors.
    static eng::Vec2 getNodeToParentScale(eng::Node* node);
    // Colour to the engine's gray, then a 1 s tint to white; direct children too.
    static void changeGRAYNodeToWhite(eng::Node* node);
    static void setGray(eng::Node* node);
    // True when the node's colour is exactly (165, 165, 165).
    static bool isCanMove(eng::Node* node);
    // The particle description file of this platform for `name`.
    static std::string getPlatformPlist(const std::string& name);
    // The number written after `prefix` in `text` (leading digits; 0 when
    // there are none or `text` is shorter than `prefix`).
    static int getStrNumber(const std::string& text, const std::string& prefix);
    // Detached copies of a sprite tree (two levels). Null for a null sprite.
    static eng::Sprite* cloneSprite(eng::Sprite* sprite);
    static eng::Sprite* cloneSpriteFrame(eng::Sprite* sprite);
    // Renders a copy of the sprite into an image of its content size. The
    // caller owns the returned image (one count, not autoreleased); null
    // when the sprite is null or empty.
    static eng::Image* createImageFromSprite(eng::Sprite* sprite);

    // ---- feedback ------------------------------------------------------------
    // A quick squeeze and release; nothing while the node runs any action.
    static void anniuEffect1(eng::Node* node);
    // Thirty twinkling stars over the node's content box.
    static void starEffect(eng::Node* node, float k);
    // Fades out and removes every star of starVector.
    static void clearEffect();
    // The node has a direct child named "RewardLock".
    static bool isRewardLock(eng::Node* node);
};
