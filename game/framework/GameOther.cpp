/*
 * Holds static helpers for layers built on a 768 x 1024 canvas: window scales, tap tests, sprite
 * copies and small effects. The tap tests take a world point, turn it into some node's space and
 * compare it with a box; they differ in whose space and which box they use. A conversion that
 * yields no value counts as a miss. The copy helpers build new trees without a parent and leave
 * the source as it was. starEffect and clearEffect share starVector: the first fills it, the
 * second empties it while the stars are still fading.
 */
#include "framework/GameOther.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "engine/actions/actions.h"
#include "engine/core/log.h"
#include "engine/render/image.h"
#include "engine/render/loading_bar.h"
#include "engine/render/render_texture.h"
#include "engine/skeleton/skeleton_node.h"
#include "platform/GamePlatform.h"

float GameOther::_volume = 1.0f;
float GameOther::bgVolume = 1.0f;
bool GameOther::isMenuTouch = true;
eng::WeakRef<eng::Node> GameOther::listTouchingNode;
// Heap-held and never freed: the lists may still hold nodes at process exit,
// after the engine's own statics are gone.
std::vector<GameOther::SavedFrame>& GameOther::listSpriteFrameMap = *new std::vector<GameOther::SavedFrame>();
// The counted references keep a star valid here even when the node it was added to goes away
// first, so clearEffect can still call it.
std::vector<eng::Ref<eng::Sprite>>& GameOther::starVector = *new std::vector<eng::Ref<eng::Sprite>>();

namespace {
constexpr float kDesignWidth = 768.0f;
constexpr float kDesignHeight = 1024.0f;

// Looks at the node's own flag and opacity, not at its ancestors; callers that care about the
// parent test it themselves. An opacity of 1 still counts as shown.
bool isShown(eng::Node* node) { return node->isVisible() && node->getOpacity() != 0; }
}  // namespace

// ---- window scales -----------------------------------------------------------

float GameOther::getWindowBigScale() { return std::max(getWindwoWidthScale(), getWindwoHeightScale()); }
// The smaller scale makes the whole canvas fit, the bigger one makes it cover the window. A 1536 x
// 1536 window has a width scale of 2 and a height scale of 1.5, so this gives 1.5 and
// getWindowBigScale gives 2.
float GameOther::getWindowSmallScale() { return std::min(getWindwoWidthScale(), getWindwoHeightScale()); }
float GameOther::getWindwoWidthScale() { return GamePlatform::getWinSize().width / kDesignWidth; }
float GameOther::getWindwoHeightScale() { return GamePlatform::getWinSize().height / kDesignHeight; }

// ---- hit tests -----------------------------------------------------------------

bool GameOther::getIsClickNode(eng::Node* node, const eng::Vec2& point, bool skipChecks) {
    if (!node) return false;
    if (!skipChecks) {
        if (!isShown(node)) return false;
        // The test goes one level up and no further: a hidden grandparent does not prevent a hit,
        // and a node without a parent passes.
        if (node->getParent() && !node->getParent()->isVisible()) return false;
    }
    // The conversion already undoes the node's position, rotation and scale, so the plain content
    // size is the box to compare with.
    const std::optional<eng::Vec2> p = node->tryConvertToNodeSpace(point);
    const eng::Size& s = node->getContentSize();
    return p && eng::Rect(0, 0, s.width, s.height).containsPoint(*p);
}

bool GameOther::getIsClickRectNode(eng::Node* node, const eng::Vec2& point, int side, bool skipChecks) {
    if (!node) return false;
    if (!skipChecks && !isShown(node)) return false;
    const std::optional<eng::Vec2> p = node->tryConvertToNodeSpace(point);
    if (!p) return false;
    int half = side / 2;  // integer half side, as the callers' sizes expect
    // An odd side puts the square slightly off centre: side 15 gives half 7, so it reaches from 7
    // below the point to 8 above it on both axes.
    eng::Rect touch(p->x - static_cast<float>(half), p->y - static_cast<float>(half), static_cast<float>(side),
                    static_cast<float>(side));
    const eng::Size& s = node->getContentSize();
    eng::Rect box(0, 0, s.width * node->getScaleX(), s.height * node->getScaleY());
    return touch.intersectsRect(box);
}

namespace {
// The skeleton can be hit: present, shown, its parent shown, not transparent.
bool skeletonShown(eng::SkeletonNode* skeleton) {
    if (!skeleton || !isShown(skeleton)) return false;
    return !skeleton->getParent() || skeleton->getParent()->isVisible();
}
// `point` (world) inside (0, 0, box size) in `space`'s coordinates.
bool insideBox(eng::Node* space, const eng::Vec2& point, const eng::Rect& box) {
    const std::optional<eng::Vec2> p = space->tryConvertToNodeSpace(point);
    // The origin of the box is dropped and its size kept: a 100 x 200 box at (-50, 0) is tested as
    // 0 to 100 by 0 to 200.
    return p && eng::Rect(0, 0, box.size.width, box.size.height).containsPoint(*p);
}
}  // namespace

bool GameOther::getIsSkeletonNode(eng::SkeletonNode* skeleton, eng::Node* node, const eng::Vec2& point) {
    if (!skeletonShown(skeleton) || !node) return false;
    return insideBox(node, point, skeleton->getBoundingBox());
}

bool GameOther::getIsSkeletonDrawnBox(eng::SkeletonNode* skeleton, const eng::Vec2& point) {
    if (!skeletonShown(skeleton)) return false;
    eng::Node* parent = skeleton->getParent();
    // The bounding box is given in the parent's coordinates, so the point is taken there and the
    // box keeps its origin, unlike in insideBox. Without a parent the world point is used
    // unchanged.
    const std::optional<eng::Vec2> p = parent ? parent->tryConvertToNodeSpace(point) : std::optional<eng::Vec2>(point);
    return p && skeleton->getBoundingBox().containsPoint(*p);
}

bool GameOther::getIsSkeletonRectNode(eng::SkeletonNode* skeleton, const eng::Vec2& point, int) {
    if (!skeletonShown(skeleton)) return false;
    return insideBox(skeleton, point, skeleton->getBoundingBox());
}

// ---- node utilities ------------------------------------------------------------

eng::Vec2 GameOther::getNodeToParentScale(eng::Node* node) {
    eng::Vec2 scale(1, 1);
    // The walk starts at the node itself and ends at the root: scales of 0.5, 2 and 1.5 along the
    // way give 1.5. The axes are multiplied separately, so rotations in between have no influence.
    // A null node gives (1, 1).
    for (eng::Node* n = node; n; n = n->getParent()) {
        scale.x *= n->getScaleX();
        scale.y *= n->getScaleY();
    }
    return scale;
}

void GameOther::changeGRAYNodeToWhite(eng::Node* node) {
    ENG_FAIL_IF(!node, , "node is null");
    auto whiten = [](eng::Node* n) {
        // The tint starts from the colour the node has at that moment, so gray must be set before
        // the action runs.
        n->setColor(eng::Color3B::gray());
        n->runAction(eng::TintTo::create(1.0f, 255, 255, 255));
    };
    whiten(node);
    for (const eng::Ref<eng::Node>& child : node->getChildren()) whiten(child.get());
}

void GameOther::setGray(eng::Node* node) {
    ENG_FAIL_IF(!node, , "node is null");
    // The colour itself is the mark and there is no separate flag, so a later colour change or
    // tint also removes what isCanMove looks for.
    node->setColor(eng::Color3B(kGrayMark, kGrayMark, kGrayMark));
}

// True means that the node carries the mark of setGray, whatever the name suggests. A null node
// gives false.
bool GameOther::isCanMove(eng::Node* node) {
    return node && node->getColor() == eng::Color3B(kGrayMark, kGrayMark, kGrayMark);
}

// Expects a name without extension: "snow" becomes "snow_android.plist".
std::string GameOther::getPlatformPlist(const std::string& name) { return name + "_android" + ".plist"; }

int GameOther::getStrNumber(const std::string& text, const std::string& prefix) {
    // Keeps the offset used below inside the text. With equal lengths it points at the terminator,
    // and the result is 0.
    if (text.size() < prefix.size()) {
        ENG_WARN("GameOther", "getStrNumber: '%s' is shorter than the prefix '%s'", text.c_str(), prefix.c_str());
        return 0;
    }
    // The prefix is measured, not compared: "item12" gives 12 with "item" and with any other four
    // characters. Parsing stops at the first character that is no digit, so "item12_a" gives 12
    // too.
    return std::atoi(text.c_str() + prefix.size());
}

// ---- sprite copies ------------------------------------------------------------

namespace {

// Tag, name, rotation, position, anchor, scales and colour: what every copied
// level keeps.
void copyCommon(const eng::Node* from, eng::Node* to) {
    // Opacity, visibility and flips are not carried over here; a caller that wants them sets them
    // itself.
    to->setTag(from->getTag());
    to->setName(from->getName());
    to->setRotation(from->getRotation());
    to->setPosition(from->getPosition());
    to->setAnchorPoint(from->getAnchorPoint());
    to->setScaleX(from->getScaleX());
    to->setScaleY(from->getScaleY());
    to->setColor(from->getColor());
}

eng::Sprite* spriteFromTexture(const eng::Node* from) {
    // A node of another kind is still represented by a sprite, requested with a null texture, so
    // that its children have a parent in the copy.
    auto* s = dynamic_cast<const eng::Sprite*>(from);
    return eng::Sprite::createWithTexture(s ? s->getTexture() : nullptr);
}

}  // namespace

eng::Sprite* GameOther::cloneSprite(eng::Sprite* sprite) {
    ENG_FAIL_IF(!sprite, nullptr, "sprite is null");
    // Tag, position, colour and visibility of the top sprite are not copied, so the caller has to
    // place the copy.
    eng::Sprite* copy = eng::Sprite::createWithTexture(sprite->getTexture());
    copy->setRotation(sprite->getRotation());
    copy->setFlippedX(sprite->isFlippedX());
    copy->setFlippedY(sprite->isFlippedY());
    copy->setScaleX(sprite->getScaleX());
    copy->setScaleY(sprite->getScaleY());
    copy->setAnchorPoint(sprite->getAnchorPoint());
    copy->setName(sprite->getName());
    copy->setContentSize(sprite->getContentSize());
    copy->setOpacity(sprite->getOpacity());
    for (const eng::Ref<eng::Node>& child : sprite->getChildren()) {
        if (child->getName() == "nengliangtiao") {
            // A progress bar: a new bar of the same picture.
            auto* bar = dynamic_cast<eng::LoadingBar*>(child.get());
            // Picture, position and name are all that is passed on; scale, fill and children of
            // the old bar are not.
            eng::LoadingBar* barCopy = eng::LoadingBar::create(bar ? bar->getTextureFile() : std::string());
            barCopy->setPosition(child->getPosition());
            barCopy->setName(child->getName());
            copy->addChild(barCopy);
            continue;
        }
        eng::Sprite* childCopy = spriteFromTexture(child.get());
        for (const eng::Ref<eng::Node>& grandchild : child->getChildren()) {
            eng::Sprite* g = spriteFromTexture(grandchild.get());
            copyCommon(grandchild.get(), g);
            g->setOpacity(grandchild->getOpacity());
            g->setVisible(grandchild->isVisible());
            childCopy->addChild(g);
        }
        copyCommon(child.get(), childCopy);
        childCopy->setOpacity(child->getOpacity());
        // Hidden children are copied and stay hidden, whereas cloneSpriteFrame leaves them out.
        childCopy->setVisible(child->isVisible());
        copy->addChild(childCopy);
    }
    return copy;
}

eng::Sprite* GameOther::cloneSpriteFrame(eng::Sprite* sprite) {
    ENG_FAIL_IF(!sprite, nullptr, "sprite is null");
    eng::Sprite* copy = eng::Sprite::createWithSpriteFrame(sprite->getSpriteFrame());
    // Marks a sprite built from a frame. If this copy later sits as a child in a tree that is
    // cloned, the search for "frame" below finds the mark and copies it by its frame instead of
    // its whole texture.
    copy->setUserString("frame");
    copy->setRotation(sprite->getRotation());
    copy->setFlippedX(sprite->isFlippedX());
    copy->setFlippedY(sprite->isFlippedY());
    copy->setAnchorPoint(sprite->getAnchorPoint());
    copy->setName(sprite->getName());
    for (const eng::Ref<eng::Node>& child : sprite->getChildren()) {
        // Skipping a hidden child also drops everything below it, even grandchildren that are
        // visible themselves.
        if (!child->isVisible()) continue;
        auto* childSprite = dynamic_cast<eng::Sprite*>(child.get());
        eng::Sprite* childCopy = nullptr;
        if (childSprite && child->getUserString().find("frame") != std::string::npos) {
            childCopy = eng::Sprite::createWithSpriteFrame(childSprite->getSpriteFrame());
            childCopy->setUserString("frame");
        } else {
            childCopy = spriteFromTexture(child.get());
        }
        copyCommon(child.get(), childCopy);
        copy->addChild(childCopy);
        for (const eng::Ref<eng::Node>& grandchild : child->getChildren()) {
            if (!grandchild->isVisible()) continue;
            eng::Sprite* g = spriteFromTexture(grandchild.get());
            copyCommon(grandchild.get(), g);
            if (auto* gs = dynamic_cast<eng::Sprite*>(grandchild.get())) g->setFlippedX(gs->isFlippedX());
            childCopy->addChild(g);
        }
    }
    return copy;
}

eng::Image* GameOther::createImageFromSprite(eng::Sprite* sprite) {
    ENG_FAIL_IF(!sprite, nullptr, "sprite is null");
    // The cast cuts off fractions: a width of 99.6 gives 99 pixels, and one below 1 gives 0, which
    // the next check refuses.
    int w = static_cast<int>(sprite->getContentSize().width);
    int h = static_cast<int>(sprite->getContentSize().height);
    ENG_FAIL_IF(w <= 0 || h <= 0, nullptr, "sprite '%s' has no size", sprite->getName().c_str());
    // A fresh copy is drawn in place of the sprite, so the scale, rotation, position and children
    // of the original stay out of the picture.
    eng::Ref<eng::Sprite> copy(eng::Sprite::createWithSpriteFrame(sprite->getSpriteFrame()));
    // The copy sits at (0, 0), so this anchor makes it fill the target. A centred anchor would
    // leave just a quarter of it inside.
    copy->setAnchorPoint({0, 0});
    eng::Ref<eng::RenderTexture> target(eng::RenderTexture::create(w, h));
    target->beginWithClear(0, 0, 0, 0);
    target->renderNode(copy.get());
    target->end();
    eng::Image* image = target->newImage();
    if (image) image->retain();  // the caller owns one count
    return image;
}

// ---- feedback --------------------------------------------------------------------

void GameOther::anniuEffect1(eng::Node* node) {
    ENG_FAIL_IF(!node, , "node is null");
    float c = node->getScale();
    // A press during the 0.25 s squeeze would read the shrunken scale as the normal one: caught at
    // 0.9, the node would end at 0.9 instead of 1.
    if (node->getNumberOfRunningActions() > 0) return;
    node->runAction(eng::Sequence::create(eng::ScaleTo::create(0.125f, 0.9f * c), eng::ScaleTo::create(0.125f, c)));
}

void GameOther::starEffect(eng::Node* node, float k) {
    ENG_FAIL_IF(!node, , "node is null");
    const double s = GameOther::getWindowSmallScale();
    // With a window scale of 1 and k = 2, big is 0.6, smallK 0.1 and smallPlain 0.05.
    const float big = static_cast<float>(0.3 * s * k);
    const float smallK = static_cast<float>(0.05 * s * k);
    const float smallPlain = static_cast<float>(0.05 * s);  // this target has no k
    // A lambda, because an action runs on one target and each star needs its own. The turns of -30
    // and 30 degrees cancel out, so the angle does not drift over the cycles.
    auto cycleA = [&] {
        return eng::RepeatForever::create(eng::Sequence::create(
            eng::Spawn::create(eng::RotateBy::create(0.5f, -30), eng::ScaleTo::create(0.5f, big)),
            eng::Spawn::create(eng::RotateBy::create(0.5f, 30), eng::ScaleTo::create(0.5f, smallPlain))));
    };
    // Runs in opposite phase to cycleA. Stars start at the big scale, so in the first half second
    // these shrink while the others just turn.
    auto cycleB = [&] {
        return eng::RepeatForever::create(eng::Sequence::create(
            eng::Spawn::create(eng::RotateBy::create(0.5f, 30), eng::ScaleTo::create(0.5f, smallK)),
            eng::Spawn::create(eng::RotateBy::create(0.5f, -30), eng::ScaleTo::create(0.5f, big))));
    };
    const eng::Size size = node->getContentSize();
    for (int i = 0; i < 30; ++i) {
        eng::Sprite* star = eng::Sprite::create("starEffect.png");
        node->addChild(star);
        star->setScale(big);
        // Stars are children of the node, so they are placed in its unscaled content box.
        float x = GamePlatform::randomReal(0, size.width);
        float y = GamePlatform::randomReal(0, size.height);
        star->setPosition(x, y);
        star->setRotation(static_cast<float>(GamePlatform::randomInt(0, 359)));
        star->setOpacity(0);
        star->runAction(eng::FadeIn::create(0.5f));
        // Indices 0 to 15 take cycleA and 16 to 29 take cycleB, which makes 16 and 14 stars.
        star->runAction(i < 16 ? cycleA() : cycleB());
        starVector.emplace_back(star);
    }
}

void GameOther::clearEffect() {
    while (!starVector.empty()) {
        // This reference keeps the star alive once pop_back has dropped the one in the list.
        eng::Ref<eng::Sprite> star = starVector.back();
        starVector.pop_back();
        // The endless cycle and a fade-in that may still run have to end first, or the fade-in
        // would work against the fade-out.
        star->stopAllActions();
        star->runAction(eng::Sequence::create(eng::FadeOut::create(0.5f), eng::RemoveSelf::create()));
    }
}

bool GameOther::isRewardLock(eng::Node* node) { return node && node->getChildByName("RewardLock") != nullptr; }
