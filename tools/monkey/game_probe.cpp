/*
 * Answers questions about the game from the director's running scene and a few engine counters.
 * The room queries go through rooms(), which gives null unless the room host's scene is the
 * running one, so they turn false as soon as another scene takes over. house() reads a static
 * index without that check, so callers pair it with inRooms().
 */
#include "game_probe.h"

#include <malloc.h>

#include "dialogue/UI_duihua.h"
#include "engine/core/ref.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "framework/ButtonMediator.h"
#include "shell/GameScene.h"
#include "shell/StartScene.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define LUMORA_MONKEY_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LUMORA_MONKEY_ASAN 1
#endif
#ifdef LUMORA_MONKEY_ASAN
// The sanitizer's allocator holds the heap (gcc ships no header for it).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace monkey {

StartScene* title() {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene || scene->getChildren().empty()) return nullptr;
    // The title layer is expected as the scene's first child; any other type there gives null.
    return dynamic_cast<StartScene*>(scene->getChildren()[0].get());
}

namespace {

GameScene* rooms() {
    GameScene* host = GameScene::gameScene.get();
    // A room host that is not on the running scene is on its way out.
    return host && host->getOwnScene() == eng::Director::getInstance()->getRunningScene() ? host : nullptr;
}

void collect(eng::Node* node, std::vector<eng::Node*>& out) {
    // A hidden node hides its whole subtree. A node without a size is left out below, but its
    // children are still visited.
    if (!node->isVisible()) return;
    const eng::Size& s = node->getContentSize();
    if (s.width > 0 && s.height > 0) out.push_back(node);
    for (const eng::Ref<eng::Node>& child : node->getChildren()) collect(child.get(), out);
}

}  // namespace

bool inRooms() { return rooms() != nullptr; }
bool switching() { return rooms() && rooms()->isSwitching; }
int house() { return GameScene::_houseIndex; }
bool inHouse(int h) { return rooms() && !rooms()->isSwitching && house() == h && rooms()->getActivity(); }

bool roomAnswersTouches() {
    GameScene* host = rooms();
    if (!host) return false;
    // The cast also gives null when there is no activity yet, so that state counts as answering
    // too.
    auto* router = dynamic_cast<ButtonMediator*>(host->getActivity());
    return !router || router->isTouchEnabled;
}

bool dialogueOpen() {
    GameScene* host = rooms();
    eng::Node* room = host ? host->getActivity() : nullptr;
    return room && room->getChildByTag(UI_duihua::kTag) != nullptr;
}

std::vector<eng::Node*> visibleNodes() {
    std::vector<eng::Node*> out;
    if (eng::Scene* scene = eng::Director::getInstance()->getRunningScene()) collect(scene, out);
    return out;
}

eng::Vec2 worldCentre(const eng::Node* node) {
    const eng::Size& s = node->getContentSize();
    return node->convertToWorldSpace({s.width / 2, s.height / 2});
}

Figures measure() {
    Figures f;
#ifdef LUMORA_MONKEY_ASAN
    f.heapBytes = __sanitizer_get_current_allocated_bytes();
#else
    // Bytes in allocated chunks, not the memory the process holds from the system.
    f.heapBytes = mallinfo2().uordblks;
#endif
    f.liveObjects = eng::liveObjectCount();
    f.liveTextures = eng::Texture2D::getLiveCount();
    f.cachedTextures = eng::TextureCache::getInstance()->getTextureCount();
    return f;
}

}  // namespace monkey
