// The scenes the frame benchmarks time, set up on the real content pack.
// The native benchmarks and the web page's (hosts/web) time the same ones.
#pragma once

#include <cmath>
#include <memory>
#include <string>

#include "engine/core/file_utils.h"
#include "engine/scene/director.h"
#include "engine/storage/key_value_store.h"
#include "game_bench_support.h"
#include "makeover/MaskMediator.h"
#include "neighborhood/UI_jiapu.h"
#include "shell/GameScene.h"
#include "state/GameData.h"

namespace bench {

// The room host in `house` on the pack in `pack`, built and settled.
inline bool startRooms(int house, const std::string& pack) {
    eng::FileUtils::setSearchPaths({pack});
    eng::KeyValueStore::setInstance(std::make_unique<eng::MemoryKeyValueStore>());
    eng::Director* director = eng::Director::getInstance();
    director->reset();
    director->runWithScene(GameScene::createScene(house, false));
    for (int i = 0; i < 120; ++i) director->mainLoop(kStep);
    return GameScene::gameScene.get() && GameScene::gameScene->getActivity();
}

// The family tree with the window of portrait 3 open and settled; null
// (with `error`) when it could not be set up.
inline UI_jiapu* startFamilyTreeWindow(const std::string& pack, std::string& error) {
    if (!startRooms(15, pack)) {
        error = "the rooms did not start (no content pack?)";
        return nullptr;
    }
    auto* tree = dynamic_cast<UI_jiapu*>(GameScene::gameScene->getActivity());
    if (!tree) {
        error = "no family tree";
        return nullptr;
    }
    tree->windowShoworHide(3, true);
    frames(60);
    return tree;
}

// The spa once its tools answer (opening dialogue already seen), showing
// page 2 (index 1), or null.
inline MaskMediator* startSpa(const std::string& pack) {
    eng::FileUtils::setSearchPaths({pack});
    eng::KeyValueStore::setInstance(std::make_unique<eng::MemoryKeyValueStore>());
    GameData::discardInstance();
    GameData::getInstance()->setIsMaskDuihua(true);
    eng::Director* director = eng::Director::getInstance();
    director->reset();
    director->runWithScene(GameScene::createScene(4, false));
    for (int i = 0; i < 600; ++i) {
        MaskMediator* spa = MaskMediator::maskInstance.get();
        if (spa && spa->isTouchEnabled) break;
        frames(1);
    }
    MaskMediator* spa = MaskMediator::maskInstance.get();
    if (!spa) return nullptr;
    frames(20);
    touches().dispatchTouchBegan(0, {700, 30});
    frames(1);
    for (float x = 650; x >= 150; x -= 50) {
        touches().dispatchTouchMoved(0, {x, 30});
        frames(1);
    }
    touches().dispatchTouchEnded(0, {150, 30});
    frames(40);
    return spa->getCurrentPage() == 1 ? spa : nullptr;
}

// The spa with a mask on the face and the shower head lifted, the finger
// still down; null (with `error`) when it could not be set up.
inline MaskMediator* startSpaShower(const std::string& pack, std::string& error) {
    MaskMediator* spa = startSpa(pack);
    eng::Node* strip = MaskMediator::_node.get();
    eng::Node* page = strip ? strip->getChildByName("page2") : nullptr;
    eng::Node* sponge = page ? page->getChildByName("spone2_mask") : nullptr;
    eng::Node* shower = page ? page->getChildByName("shower2_mask") : nullptr;
    if (!spa || !sponge || !shower) {
        error = "no spa, sponge or shower head (no content pack?)";
        return nullptr;
    }
    // A mask on the face first, so that the shower has something to wash.
    if (!liftTool(spa, sponge)) {
        error = "the sponge was not lifted";
        return nullptr;
    }
    for (int i = 0; i < 240; ++i) {
        float t = 0.1f * static_cast<float>(i);
        touches().dispatchTouchMoved(0, {384 + 140 * std::sin(t), 600 + 160 * std::sin(0.23f * t)});
        frames(1);
    }
    touches().dispatchTouchEnded(0, {384, 600});
    frames(60);
    if (!liftTool(spa, shower)) {
        error = "the shower head was not lifted";
        return nullptr;
    }
    return spa;
}

// One frame's finger move of the shower head: across the face and back,
// down and up over the cheeks (`t` is the sweep's phase).
inline void moveShower(float& t) {
    t += 0.15f;
    touches().dispatchTouchMoved(0, {420 + 150 * std::sin(t), 560 + 90 * std::sin(0.7f * t)});
}

}  // namespace bench
