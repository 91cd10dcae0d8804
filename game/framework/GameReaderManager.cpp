/*
 * Loads a layout, scales its root and then places it. The order matters, because the placement
 * reads the scale that the first step left on the root. When loading fails, an empty node goes
 * through the same two steps. The lookups search the direct children of a parent; the findRoom
 * pair also reports a miss, while the plain pair stays silent.
 */
#include "framework/GameReaderManager.h"

#include "engine/core/asset_misses.h"
#include "engine/layout/layout_loader.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"
#include "engine/render/sprite.h"
#include "framework/GameOther.h"
#include "platform/GamePlatform.h"

namespace {
constexpr float kDesignWidth = 768.0f;
constexpr float kDesignHeight = 1024.0f;
}  // namespace

void GameReaderManager::applyScaleMode(eng::Node* root, int scaleMode) {
    if (!root) return;
    switch (scaleMode) {
        case 0: root->setScale(GameOther::getWindowSmallScale()); break;
        case 1: root->setScale(GameOther::getWindowBigScale()); break;
        case 2: root->setScale(GameOther::getWindwoWidthScale()); break;
        case 3: root->setScale(GameOther::getWindwoHeightScale()); break;
        case 4: root->setScale(GameOther::getWindwoWidthScale(), GameOther::getWindwoHeightScale()); break;
        // An unknown mode keeps the scale the root came with, and applyAnchor then calculates with
        // that.
        default: break;
    }
}

void GameReaderManager::applyAnchor(eng::Node* root, const std::string& anchor) {
    if (!root) return;
    eng::Size win = GamePlatform::getWinSize();
    float sx = root->getScaleX();
    float sy = root->getScaleY();
    // A keyword that matches no branch leaves both anchor point and position unchanged.
    if (anchor == "center") {
        root->setAnchorPoint({0.5f, 0.5f});
        root->setPosition(win.width / 2, win.height / 2);
    } else if (anchor == "bottom") {
        root->setAnchorPoint({0.5f, 0.5f});
        // 512 is half the design height, so the lower edge lands on y = 0: at a scale of 1.5 the
        // centre is at 768, and half the scaled height is 768 too.
        root->setPosition(win.width / 2, 512.0f * sy);
    } else if (anchor == "bottom_left") {
        // This and the three branches below do not touch the anchor point; their positions suit a
        // root anchored at (0, 0).
        root->setPosition(0, 0);
    } else if (anchor == "bottom_right") {
        // In a window 1000 wide at scale 1, x is 232, and 232 + 768 meets the right edge.
        root->setPosition(win.width - kDesignWidth * sx, 0);
    } else if (anchor == "right_center") {
        // A canvas taller than the window gives a negative y, which splits the overhang evenly
        // between top and bottom.
        root->setPosition(win.width - kDesignWidth * sx, (win.height - kDesignHeight * sy) / 2);
    } else if (anchor == "left_center") {
        root->setPosition(0, (win.height - kDesignHeight * sy) / 2);
    }
}

eng::Node* GameReaderManager::getNodeReaderFile(const std::string& file, const std::string& anchor, int scaleMode) {
    eng::Node* root = eng::LayoutLoader::load(file);
    if (!root) {
        // Shaped like a layout root of the design canvas, so anchors place
        // what the caller adds to it where the real layout would.
        root = eng::Node::create();
        root->setName(file);
        root->setContentSize({kDesignWidth, kDesignHeight});
    }
    applyScaleMode(root, scaleMode);
    applyAnchor(root, anchor);
    return root;
}

eng::Node* GameReaderManager::getNodeFromParent(eng::Node* parent, const std::string& name) {
    return parent ? parent->getChildByName(name) : nullptr;
}

eng::Sprite* GameReaderManager::getSpriteFromParent(eng::Node* parent, const std::string& name) {
    // The cast passes null through, so a missing child and one of another kind both give null.
    return dynamic_cast<eng::Sprite*>(getNodeFromParent(parent, name));
}

namespace {
void reportRoomMiss(eng::Node* parent, const std::string& name, const char* room) {
    const std::string where = parent->getName().empty() ? std::string("(unnamed)") : parent->getName();
    // The room may be null and is then written as "?", since a std::string must not be built from
    // a null pointer.
    eng::reportMissingAsset(eng::AssetKind::Node, name, std::string(room ? room : "?") + ": " + where);
}
}  // namespace

eng::Node* GameReaderManager::findRoomNode(eng::Node* parent, const std::string& name, const char* room) {
    if (!parent) return nullptr;
    eng::Node* n = parent->getChildByName(name);
    if (!n) reportRoomMiss(parent, name, room);
    return n;
}

eng::Sprite* GameReaderManager::findRoomSprite(eng::Node* parent, const std::string& name, const char* room) {
    if (!parent) return nullptr;
    auto* s = dynamic_cast<eng::Sprite*>(parent->getChildByName(name));
    if (!s) reportRoomMiss(parent, name, room);
    return s;
}
