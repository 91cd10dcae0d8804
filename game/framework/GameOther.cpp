#include "framework/GameOther.h"

#include <algorithm>
#include <cstdlib>

#include "engine/actions/actions.h"
#include "engine/core/log.h"
#include "platform/GamePlatform.h"

float GameOther::_volume = 1.0f;
float GameOther::bgVolume = 1.0f;
bool GameOther::isMenuTouch = true;
eng::WeakRef<eng::Node> GameOther::listTouchingNode;
// Heap-held and never freed: the lists may still hold nodes at process exit,
// after the engine's own statics are gone.
std::vector<GameOther::SavedFrame>& GameOther::listSpriteFrameMap = *new std::vector<GameOther::SavedFrame>();
std::vector<eng::Ref<eng::Sprite>>& GameOther::starVector = *new std::vector<eng::Ref<eng::Sprite>>();

namespace {
constexpr float kDesignWidth = 768.0f;
constexpr float kDesignHeight = 1024.0f;

bool isShown(eng::Node* node) { return node->isVisible() && node->getOpacity() != 0; }
}  // namespace

// ---- window scales -----------------------------------------------------------

float GameOther::getWindowBigScale() { return std::max(getWindwoWidthScale(), getWindwoHeightScale()); }
float GameOther::getWindowSmallScale() { return std::min(getWindwoWidthScale(), getWindwoHeightScale()); }
float GameOther::getWindwoWidthScale() { return GamePlatform::getWinSize().width / kDesignWidth; }
float GameOther::getWindwoHeightScale() { return GamePlatform::getWinSize().height / kDesignHeight; }

// ---- hit tests -----------------------------------------------------------------

bool GameOther::getIsClickNode(eng::Node* node, const eng::Vec2& point, bool skipChecks) {
    if (!node) return false;
    if (!skipChecks) {
        if (!isShown(node)) return false;
        if (node->getParent() && !node->getParent()->isVisible()) return false;
    }
    eng::Vec2 p = node->convertToNodeSpace(point);
    const eng::Size& s = node->getContentSize();
    return eng::Rect(0, 0, s.width, s.height).containsPoint(p);
}

bool GameOther::getIsClickRectNode(eng::Node* node, const eng::Vec2& point, int side, bool skipChecks) {
    if (!node) return false;
    if (!skipChecks && !isShown(node)) return false;
    eng::Vec2 p = node->convertToNodeSpace(point);
    int half = side / 2;  // integer half side, as the callers' sizes expect
    eng::Rect touch(p.x - static_cast<float>(half), p.y - static_cast<float>(half), static_cast<float>(side),
                    static_cast<float>(side));
    const eng::Size& s = node->getContentSize();
    eng::Rect box(0, 0, s.width * node->getScaleX(), s.height * node->getScaleY());
    return touch.intersectsRect(box);
}

// ---- node utilities ------------------------------------------------------------

eng::Vec2 GameOther::getNodeToParentScale(eng::Node* node) {
    eng::Vec2 scale(1, 1);
    for (eng::Node* n = node; n; n = n->getParent()) {
        scale.x *= n->getScaleX();
        scale.y *= n->getScaleY();
    }
    return scale;
}

void GameOther::changeGRAYNodeToWhite(eng::Node* node) {
    ENG_FAIL_IF(!node, , "node is null");
    auto whiten = [](eng::Node* n) {
        n->setColor(eng::Color3B::gray());
        n->runAction(eng::TintTo::create(1.0f, 255, 255, 255));
    };
    whiten(node);
    for (const eng::Ref<eng::Node>& child : node->getChildren()) whiten(child.get());
}

void GameOther::setGray(eng::Node* node) {
    ENG_FAIL_IF(!node, , "node is null");
    node->setColor(eng::Color3B(kGrayMark, kGrayMark, kGrayMark));
}

bool GameOther::isCanMove(eng::Node* node) {
    return node && node->getColor() == eng::Color3B(kGrayMark, kGrayMark, kGrayMark);
}

std::string GameOther::getPlatformPlist(const std::string& name) { return name + "_android" + ".plist"; }

int GameOther::getStrNumber(const std::string& text, const std::string& prefix) {
    if (text.size() < prefix.size()) {
        ENG_WARN("GameOther", "getStrNumber: '%s' is shorter than the prefix '%s'", text.c_str(), prefix.c_str());
        return 0;
    }
    return std::atoi(text.c_str() + prefix.size());
}

// ---- feedback --------------------------------------------------------------------

void GameOther::anniuEffect1(eng::Node* node) {
    ENG_FAIL_IF(!node, , "node is null");
    float c = node->getScale();
    if (node->getNumberOfRunningActions() > 0) return;
    node->runAction(eng::Sequence::create(eng::ScaleTo::create(0.125f, 0.9f * c), eng::ScaleTo::create(0.125f, c)));
}

bool GameOther::isRewardLock(eng::Node* node) { return node && node->getChildByName("RewardLock") != nullptr; }
