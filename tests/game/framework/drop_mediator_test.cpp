// DropMediator: the floating copy, the pick-up ghost, the fly-back, and the
// targets that must not start a drag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"
#include "engine/render/sprite.h"
#include "engine/input/event_dispatcher.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "framework/DropMediator.h"
#include "game/framework/game_test_env.h"
#include "support/play_harness.h"

namespace {

// Records the hooks the drag calls.
class ProbeDrop : public DropMediator {
public:
    // The new object is left to the autorelease pool, so the raw pointer stays good only if a
    // parent or a Ref takes it before the pool is drained. SetUp() adds it to the running scene
    // straight away.
    static ProbeDrop* create() {
        auto* p = new ProbeDrop();
        p->init();
        p->autorelease();
        return p;
    }
    // The three overrides replace the base hooks and only append a word, so the list shows both
    // the order of the calls and how many got through. An empty list means that no drag was ever
    // announced.
    void onVirtualDropBegin(eng::Touch*) override { hooks.push_back("begin"); }
    void onVirtualDropMove(eng::Touch*) override { hooks.push_back("move"); }
    void onVirtualDropEnd(eng::Touch*) override { hooks.push_back("end"); }
    std::vector<std::string> hooks;
};

// Drives a drag by hand on a layer in a running scene: set the target, begin, let time pass, move,
// end. The layer's only lasting child is the page, so whatever else it holds was put there by the
// drag. That is what floating() counts, and it must be back at 0 once a drag is over.
class DropMediatorTest : public ::testing::Test {
protected:
    // The scene has to run before the layer is added, because entering the stage is when the layer
    // reads its swallow setting for the touch listener. The page is shifted by 100, so the tool at
    // (200, 300) in the page is at (300, 300) in the layer and the two spaces can't be mixed up
    // unnoticed.
    void SetUp() override {
        env.provideFiles({"naqiwupin.mp3"});
        play.runScene(eng::Scene::create());
        layer = ProbeDrop::create();
        play.getRunningScene()->addChild(layer);
        page = eng::Node::create();
        page->setPosition(100, 0);
        layer->addChild(page);
        tool = makeTool("blush_brush1_makeup", {200, 300});
    }
    // The rotation of 10 differs from the angles that tool names select, so an icon found at 10
    // has kept its tool's own angle. The page owns the sprite and the caller only borrows it.
    eng::Sprite* makeTool(const std::string& name, eng::Vec2 at) {
        eng::Sprite* s = eng::Sprite::createWithTexture(eng::Texture2D::create(40, 80));
        s->setName(name);
        s->setPosition(at);
        s->setRotation(10);
        page->addChild(s);
        return s;
    }
    // The fixture's Ref keeps the touch alive through begin, move and end. Each call replaces the
    // touch before, so a test that continues a drag uses touch instead of calling this again.
    eng::Touch* touchAt(eng::Vec2 p) {
        touch = eng::Touch::create(0, p);
        return touch.get();
    }
    // How many sprites the layer holds besides the page (icon, ghost).
    size_t floating() const { return layer->getChildrenCount() - 1; }

    eng::test::PlayHarness play;
    GameTestEnv env;
    // Borrowed pointers: the layer belongs to the scene, the page to the layer and the tool to the
    // page.
    ProbeDrop* layer = nullptr;
    eng::Node* page = nullptr;
    eng::Sprite* tool = nullptr;
    eng::Ref<eng::Touch> touch;
};

// A pick-up has two phases. While the ghost flies, the icon exists but is hidden and moves are
// kept from the hook; once the ghost is gone, the icon shows and moves are passed on.
TEST_F(DropMediatorTest, PickUpHidesTheToolAndTheIconAppearsAfterTheGhost) {
    layer->setDropTargetNode(tool);
    layer->onDropBegin(touchAt({400, 500}));
    EXPECT_FALSE(tool->isVisible());
    eng::Sprite* icon = layer->getDropIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->isVisible());
    EXPECT_EQ(floating(), 2u);  // icon and ghost
    EXPECT_FLOAT_EQ(icon->getRotation(), -45.0f);  // "blush_brush" is held at -45
    EXPECT_EQ(icon->getLocalZOrder(), 1);
    EXPECT_EQ(env.playedEffects(), std::vector<std::string>{"naqiwupin.mp3"});
    EXPECT_EQ(layer->hooks, std::vector<std::string>{"begin"});

    // The hidden icon must follow the finger already, or it would appear at the old point (400,
    // 500) when the ghost lands. The hook count stays at the 1 left by "begin".
    touch->moveTo({410, 510});
    layer->onDropMove(touch.get());  // the ghost still flies: the room hears nothing
    EXPECT_EQ(icon->getPosition(), eng::Vec2(410, 510));
    EXPECT_EQ(layer->hooks.size(), 1u);

    // A tenth of a second is enough for the ghost's whole flight. The same touch is then sent
    // again, and this time it reaches the hook.
    play.advance(0.1);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_EQ(floating(), 1u);  // the ghost removed itself
    layer->onDropMove(touch.get());
    EXPECT_EQ(layer->hooks.back(), "move");
}

// The "end" hook fires at the release, not at the landing. The tool stays hidden and the icon
// stays registered for the flight, which lasts longer than 0.2 seconds and is over by 0.35; only
// then are the icon and the drop target cleared.
TEST_F(DropMediatorTest, ReleaseFliesTheIconBackAndShowsTheTool) {
    layer->setDropTargetNode(tool);
    layer->onDropBegin(touchAt({400, 500}));
    play.advance(0.1);
    layer->onDropEnd(touch.get());
    EXPECT_EQ(layer->hooks.back(), "end");
    EXPECT_FALSE(tool->isVisible());
    play.advance(0.2);
    eng::Sprite* icon = layer->getDropIcon();
    ASSERT_NE(icon, nullptr);  // still flying
    play.advance(0.15);
    EXPECT_EQ(layer->getDropIcon(), nullptr);
    EXPECT_TRUE(tool->isVisible());
    EXPECT_EQ(layer->getDropTargetNode(), nullptr);
    EXPECT_EQ(floating(), 0u);
}

// Calls addDropIcon() directly, without onDropBegin(), so no ghost is made and the table sees just
// the icon's angle, children and anchor.
TEST_F(DropMediatorTest, IconPicturesAndHoldAnglesFollowTheToolName) {
    struct Case {
        const char* name;
        float rotation;   // the icon's rotation
        size_t children;  // the cap of the spray bottle
    };
    // Rows that expect 10 are names without a hold angle of their own: the icon keeps the rotation
    // from makeTool(). The 0 for "chuifengji1_meifa" is therefore an angle chosen by name, not a
    // default.
    const Case cases[] = {
        {"jiandao2_meifa", -63, 0},        {"browbrush2_makeup", -60, 0}, {"lipstick3_makeup", -30, 0},
        {"lizitang3_meifa", -90, 0},       {"chuifengji1_meifa", 0, 0},   {"shuzi", 45, 0},
        {"niezi3_mask", 45, 0},            {"comb_makeup", 10, 0},         {"dingxingshui_1_dress_lin1", 10, 1},
    };
    eng::setLogSink([](eng::LogLevel, const char*, const std::string&) {});  // pictures may be absent
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Sprite* t = makeTool(c.name, {300, 300});
        layer->setDropTargetNode(t);
        layer->addDropIcon(t->getTexture(), {1, 2});
        eng::Sprite* icon = layer->getDropIcon();
        ASSERT_NE(icon, nullptr);
        EXPECT_FLOAT_EQ(icon->getRotation(), c.rotation);
        EXPECT_EQ(icon->getChildrenCount(), c.children);
        EXPECT_EQ(icon->getAnchorPoint(), t->getAnchorPoint());
    }
    eng::setLogSink(nullptr);
    // Only one icon at a time: each new one removed the one before.
    int icons = 0;
    for (const eng::Ref<eng::Node>& child : layer->getChildren())
        if (child.get() == layer->getDropIcon()) ++icons;
    EXPECT_EQ(icons, 1);
}

// Two endings that skip the flight. The special tool is shown again at the release, while the
// manual end clears the icon and both targets but leaves the tool hidden.
TEST_F(DropMediatorTest, SpecialToolEndsWithoutFlyBackAndManualEndLeavesItHidden) {
    eng::Sprite* frame = makeTool("kuang_xguang_gongju", {300, 300});
    layer->setDropTargetNode(frame);
    layer->onDropBegin(touchAt({10, 10}));
    // No time passes between the release and the checks, so the icon must be removed and the tool
    // shown inside onDropEnd() itself.
    layer->onDropEnd(touch.get());
    EXPECT_EQ(layer->getDropIcon(), nullptr);
    EXPECT_TRUE(frame->isVisible());

    layer->setDropTargetNode(tool);
    layer->setClickTargetNode(tool);
    layer->onDropBegin(touchAt({10, 10}));
    layer->onEndCallBackManural();
    EXPECT_EQ(layer->getDropIcon(), nullptr);
    EXPECT_EQ(layer->getDropTargetNode(), nullptr);
    EXPECT_EQ(layer->getClickTargetNode(), nullptr);
    EXPECT_FALSE(tool->isVisible());
}

// Covers a plain node and a sprite without a texture. A refused drag must leave the target visible
// and forget both targets, so that nothing later acts on a drag that never began.
TEST_F(DropMediatorTest, ATargetThatIsNotASpriteWithAPictureStartsNoDrag) {
    eng::Node* group = eng::Node::create();
    group->setName("layout_group");
    page->addChild(group);
    eng::Sprite* empty = eng::Sprite::create();
    page->addChild(empty);
    eng::setLogSink([](eng::LogLevel, const char*, const std::string&) {});
    // The cast gives both list elements one type, which a braced list in a range-for needs.
    for (eng::Node* target : {group, static_cast<eng::Node*>(empty)}) {
        // Both targets are set again in each round because the refused drag before has cleared
        // them.
        layer->setDropTargetNode(target);
        layer->setClickTargetNode(target);
        layer->onDropBegin(touchAt({10, 10}));
        EXPECT_TRUE(target->isVisible());
        EXPECT_EQ(layer->getDropIcon(), nullptr);
        EXPECT_EQ(layer->getDropTargetNode(), nullptr);
        EXPECT_EQ(layer->getClickTargetNode(), nullptr);
    }
    eng::setLogSink(nullptr);
    EXPECT_TRUE(layer->hooks.empty());
    EXPECT_FALSE(layer->isDragging());
}

TEST_F(DropMediatorTest, SwallowingIsReadOnlyOnEnteringTheStage) {
    ASSERT_NE(layer->getTouchListener(), nullptr);
    EXPECT_TRUE(layer->getTouchListener()->isSwallowTouches());
    layer->setSwallowTouches(false);
    // The setter only stores the wish: the listener already registered keeps swallowing until the
    // layer enters the stage again.
    EXPECT_TRUE(layer->getTouchListener()->isSwallowTouches());
    // Leaving and re-entering reads it again and keeps one listener.
    eng::Ref<ProbeDrop> keep(layer);
    // Without the Ref above, losing its parent could destroy the layer before it is added back.
    layer->removeFromParent(false);
    play.getRunningScene()->addChild(layer);
    EXPECT_FALSE(layer->getTouchListener()->isSwallowTouches());
    EXPECT_EQ(eng::Director::getInstance()->getEventDispatcher()->listenerCount(), 1u);
}

}  // namespace
