// The home wardrobe on the real content pack: the room host built for house
// 5, played through the headless harness. `shot(name)` writes a screenshot
// when LUMORA_WARDROBE_SHOTS names a folder.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "dressup/DressUpMediator.h"
#include "dressup/GameListIconMediator.h"
#include "dressup/ListMediator.h"
#include "engine/core/asset_misses.h"
#include "engine/render/screenshot.h"
#include "engine/scene/director.h"
#include "framework/SpineNode.h"
#include "game/framework/game_test_env.h"
#include "shell/GameScene.h"
#include "state/GameData.h"
#include "support/content_pack.h"
#include "support/play_harness.h"

class WardrobeRoom : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(pack_.install()) << eng::test::PackSearchPath::kNoPack; }
    void TearDown() override {
        eng::Director::getInstance()->reset();
        pack_.restore();
    }

    // Builds the room host on house 5 and waits until the buttons are in.
    DressUpMediator* enter() {
        play.runScene(GameScene::createScene(5, false));
        play.advance(5.0);
        return room();
    }
    static DressUpMediator* room() { return DressUpMediator::DressUpMediatorInstance.get(); }
    static eng::Node* button(int category) {
        eng::Node* bar = room() ? room()->getBar() : nullptr;
        return bar ? bar->getChildByName("button" + std::to_string(category + 1) + "_dressup") : nullptr;
    }
    static ListMediator* list() { return RackList::listIn(room() ? room()->listArea.get() : nullptr); }
    static eng::Vec2 centre(eng::Node* n) { return eng::test::PlayHarness::worldCenter(n); }

    // Taps a category button and waits until its list has slid in.
    void openList(int category) {
        ASSERT_NE(button(category), nullptr);
        play.tap(centre(button(category)));
        play.advance(0.8);
        ASSERT_NE(list(), nullptr);
        ASSERT_EQ(DropMediator::_curListType, static_cast<unsigned>(category));
    }
    // The icon of item `num` in the list shown.
    static GameListIconMediator* icon(int num) {
        ListMediator* l = list();
        if (!l || num < 0 || static_cast<size_t>(num) >= l->icons.size()) return nullptr;
        return dynamic_cast<GameListIconMediator*>(l->icons[static_cast<size_t>(num)].get());
    }
    // Scrolls the list until item `num` is in view, then taps it.
    void tapItem(int num) {
        GameListIconMediator* i = icon(num);
        ASSERT_NE(i, nullptr);
        ListMediator* l = list();
        const float rowHeight = l->tableCellSizeForIndex(l->tableView.get(), num).height;
        float above = 0;
        for (int k = 0; k < num; ++k) above += l->tableCellSizeForIndex(l->tableView.get(), k).height;
        // Top-down cells: show the item's row at the top of the view.
        const eng::Vec2 min = l->getListMinContentOffset();
        const float y = std::min(min.y + above, l->getListMaxContentOffset().y);
        l->tableView->setContentOffset({0, y}, false);
        play.advanceFrames(1);
        ASSERT_NE(i->getItemImage(), nullptr);
        play.tap(centre(i->getItemImage()));
        play.advanceFrames(2);
        (void)rowHeight;
    }
    // The attachment a slot of the lower (0) or upper (1) skeleton shows.
    static std::string wearing(int skeleton, const std::string& slot) {
        SpineNode* s = skeleton == 0 ? room()->lowerSkeleton.get() : room()->upperSkeleton.get();
        eng::Slot* sl = s && s->getSkeleton() ? s->getSkeleton()->findSlot(slot) : nullptr;
        const eng::RegionAttachment* a = sl ? sl->getAttachment() : nullptr;
        return a ? a->getRegionName() : "";
    }
    void shot(const std::string& name) {
        if (const char* dir = std::getenv("LUMORA_WARDROBE_SHOTS")) eng::saveScreenshot(std::string(dir) + "/" + name + ".png");
    }
    static std::string misses() { return eng::test::PackSearchPath::describeMisses(); }

    eng::test::PlayHarness play;
    GameTestEnv env;

private:
    eng::test::PackSearchPath pack_;
};
