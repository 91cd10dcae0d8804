/*
 * Checks a scroll view inside a running scene for three things: which pixels its content may
 * reach, which listeners hear a touch, and what becomes of a touch when the view leaves the scene.
 * Drawing is judged by counting pixels in a small render target, and touches are fed straight into
 * the director's dispatcher. The director is shared by all tests, so it is reset before and after
 * each one.
 */
#include <gtest/gtest.h>

#include "engine/input/event_dispatcher.h"
#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/ui/scroll_view.h"

namespace {

using namespace eng;

// Fills its content box with opaque white.
struct Block : Node {
    static Block* create(Size size) {
        auto* b = new Block();
        b->init();
        b->setContentSize(size);
        b->autorelease();
        return b;
    }
    void draw(Renderer& r, const Affine& t) override {
        r.fillRect(t.applyRect(Rect(Vec2(), getContentSize())), Color4F(1, 1, 1, 1));
    }
};

class ScrollViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        Director::getInstance()->reset();
        scene = Scene::create();
        Director::getInstance()->runWithScene(scene);
    }
    void TearDown() override { Director::getInstance()->reset(); }
    Scene* scene = nullptr;
};

TEST_F(ScrollViewTest, ClipsItsContentToTheViewRect) {
    for (bool clip : {true, false}) {
        ScrollView* view = ScrollView::create({20, 10});
        view->setPosition(10, 10);
        view->setClippingToBounds(clip);
        view->getContainer()->addChild(Block::create({64, 64}));
        view->setContainerSize({64, 64});
        // The view sits at 10 and its content is shifted by -5, so the block starts at 10 - 5 = 5
        // on both axes.
        view->setContentOffset({-5, -5});
        scene->addChild(view);
        Renderer r(64, 64);
        r.setThreadCount(1);
        Director::getInstance()->drawScene(r);
        // Counts pixels whose top byte is not zero. Clipped, that is 20 x 10 = 200; unclipped, the
        // block runs from 5 to the target's edge at 64, giving 59 x 59 = 3481.
        int lit = 0;
        for (int row = 0; row < 64; ++row)
            for (int x = 0; x < 64; ++x) lit += (r.getPixel(x, row) >> 24) != 0;
        // Block covers x 5..69, y 5..69 in the scene, clipped to the target.
        EXPECT_EQ(lit, clip ? 20 * 10 : 59 * 59) << "clip " << clip;
        // Without this the unclipped pass would draw the first view as well.
        view->removeFromParent();
    }
}

TEST_F(ScrollViewTest, SwallowingDecidesWhetherListenersBehindHearTheTouch) {
    for (bool swallow : {true, false}) {
        int behind = 0;
        auto* listener = EventListenerTouchOneByOne::create();
        // Returning false leaves the touch unclaimed, so this listener only counts. It refers to a
        // local of the loop pass, and its node is removed before that local ends.
        listener->onTouchBegan = [&behind](Touch*, Event*) {
            ++behind;
            return false;
        };
        Node* back = Node::create();
        scene->addChild(back);
        Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, back);
        ScrollView* view = ScrollView::create({100, 100});
        view->setSwallowTouches(swallow);
        // Added after the other node, so the view lies in front and gets the touch first.
        scene->addChild(view);
        Director::getInstance()->getEventDispatcher()->dispatchTouchBegan(1, {50, 50});
        Director::getInstance()->getEventDispatcher()->dispatchTouchEnded(1, {50, 50});
        EXPECT_EQ(behind, swallow ? 0 : 1) << "swallow " << swallow;
        view->removeFromParent();
        back->removeFromParent();
    }
}

TEST_F(ScrollViewTest, LeavingTheStageMidTouchForgetsTheTouch) {
    ScrollView* view = ScrollView::create({100, 100});
    view->setContainerSize({100, 400});
    view->setDirection(ScrollDirection::Vertical);
    scene->addChild(view);
    auto* input = Director::getInstance()->getEventDispatcher();
    input->dispatchTouchBegan(1, {50, 50});
    ASSERT_TRUE(view->isDragging());
    // The parent's hold on the view ends with the removal, so this reference keeps it alive for
    // the checks and for adding it back.
    Ref<ScrollView> keep(view);
    view->removeFromParent();
    EXPECT_FALSE(view->isDragging());
    // The finger lifts while the view is off stage, so the view has to forget the touch on leaving
    // and not wait for this event.
    input->dispatchTouchEnded(1, {50, 50});
    scene->addChild(view);
    input->dispatchTouchBegan(2, {50, 50});
    EXPECT_TRUE(view->isDragging()) << "back on stage it takes touches again";
    input->dispatchTouchEnded(2, {50, 50});
}

}  // namespace
