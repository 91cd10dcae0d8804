// The room host: the switch protocol behind the loading cover, what each
// house is built from (activity, music, ads), the shared home background,
// the wardrobe door, the sound volumes, the back key and the pan.
#include <string>

#include "bridge/HostContract.h"
#include "engine/audio/audio_engine.h"
#include "engine/input/key_code.h"
#include "engine/skeleton/skeleton_node.h"
#include "framework/GameEffectLayer.h"
#include "game/shell/rooms_fixture.h"
#include "makeover/MakeUpMediator.h"
#include "neighborhood/StandInRoom.h"
#include "neighborhood/StreetMediator.h"
#include "neighborhood/UI_qiuqian.h"
#include "shell/RoomHooks.h"
#include "neighborhood/UI_chushi.h"
#include "neighborhood/UI_guanjia.h"
#include "neighborhood/UI_jiapu.h"
#include "neighborhood/UI_pintu.h"
#include "neighborhood/UI_qiaoqiaoban.h"
#include "shell/HouseTable.h"

namespace {

using RoomHostTest = RoomsTest;

// The test samples three stages in turn: the request itself, the cover one frame later, and the
// rebuilt house once the cover's 0.2 s are over. The house numbers change in the first stage
// already, while the old room is still on stage, so code that reads _houseIndex during a switch
// sees the target and not the room behind the cover.
TEST_F(RoomHostTest, ASwitchShowsTheCoverThenRebuildsTheHouseAndDropsRequestsMeanwhile) {
    start(16);
    play.advance(0.1);
    eng::Node* oldRoom = activity();
    UpdateLayer::setLoading(15, 0);
    UpdateLayer::setLoading(4, 0);  // a second tap during the switch
    EXPECT_TRUE(host()->isSwitching);
    EXPECT_EQ(GameScene::_houseIndex, 15);
    EXPECT_EQ(GameScene::_lastHouseIndex, 16);
    EXPECT_EQ(GameScene::selectHouseLastIndex, 16);
    EXPECT_EQ(host()->getChildByName("setloading"), nullptr) << "the cover waits for the delay";
    play.advanceFrames(1);
    eng::Node* cover = host()->getChildByName("setloading");
    ASSERT_NE(cover, nullptr);
    EXPECT_EQ(activity(), oldRoom) << "the old room stays behind the cover for 0.2 s";
    EXPECT_EQ(hostCalls(HostMethods::hideAdmobJNI), 1);
    play.advance(0.21);
    EXPECT_EQ(host()->getChildByName("setloading"), nullptr);
    EXPECT_FALSE(host()->isSwitching);
    EXPECT_NE(dynamic_cast<UI_jiapu*>(activity()), nullptr);
    EXPECT_EQ(GameScene::_houseIndex, 15) << "the dropped request changed nothing";

    // A reload keeps the house before the last real change.
    switchTo(15);
    // Going from 15 to 15 is no change of house, so _lastHouseIndex stays at 16, while
    // selectHouseLastIndex takes the house the latest request was made from. After the first
    // switch both held 16, so only a reload tells them apart.
    EXPECT_EQ(GameScene::_lastHouseIndex, 16);
    EXPECT_EQ(GameScene::selectHouseLastIndex, 15);
}

// Looks on both sides of the 0.3 s delay: no cover at 0.25 s, a cover at 0.35 s. The second look
// must also come before about 0.5 s, because the cover goes again after its own 0.2 s.
TEST_F(RoomHostTest, TheCoverWaitsForTheRequestedDelay) {
    start(16);
    play.advance(0.1);
    UpdateLayer::setLoading(15, 0.3f);
    play.advance(0.25);
    EXPECT_EQ(host()->getChildByName("setloading"), nullptr);
    play.advance(0.1);
    EXPECT_NE(host()->getChildByName("setloading"), nullptr);
}

TEST_F(RoomHostTest, BadSwitchRequestsAreDroppedWithAWarning) {
    start(16);
    play.advance(0.1);
    // The count keeps running, so the checks below compare against this starting value.
    const int warnings = eng::warningCount();
    // Valid houses are 1 and 3 to 17, so these are the gap at 2, the neighbours of the range and a
    // negative number. Each adds exactly one warning, which makes the 4 expected after the loop.
    for (int house : {0, 2, 18, -1}) {
        UpdateLayer::setLoading(house, 0);
        EXPECT_FALSE(host()->isSwitching) << house;
    }
    EXPECT_EQ(GameScene::_houseIndex, 16);
    EXPECT_EQ(eng::warningCount(), warnings + 4);
    // Without a room host on stage.
    play.runScene(eng::Scene::create());
    play.advanceFrames(2);
    UpdateLayer::setLoading(15, 0);
    // The sum is exact: swapping the scene may not warn by itself, and the fifth warning comes
    // from the request that finds no host.
    EXPECT_EQ(eng::warningCount(), warnings + 5);
}

// What every house is built from.
struct HouseCase {
    int house;
    const char* music;  // "" keeps what played before (nothing here)
    // True when showAdmobJNI is called while the house is being built, before the clock moves.
    bool bannerAtOnce;
    // Seconds from the start to the showChartBoostJNI call. A negative value skips the check, it
    // does not prove that no call comes.
    float cbAfter;      // < 0 none
    bool admobAtOnce;
    // The banner and the interstitial come together about 2 s after the start. Such a row needs
    // cbAfter below 0 and both "at once" flags false, because its check counts from zero calls and
    // from a clock that has not been advanced.
    bool lateBannerAndAdmob;
};
// One row for each house from 1 to 17 except 2. The loop below tests only what is listed, so a new
// house needs its own row.
const HouseCase kHouseCases[] = {
    // The swing (11) plays its own music on a visit from the street.
    {1, "rozez_idavezuvStreet.mp3", true, 1, false, false}, {3, "", true, 2, false, false},
    {4, "", true, -1, false, false},                        {5, "", false, -1, false, true},
    {6, "rozez_idavezuv3.mp3", true, 1, false, false},      {7, "rozez_idavezuv1.mp3", true, 1, false, false},
    {8, "", true, 2, false, false},                         {9, "rozez_idavezuv3.mp3", true, 1, false, false},
    {10, "rozez_idavezuv2.mp3", true, -1, true, false},     {11, "rozez_idavezuv1.mp3", false, -1, false, false},
    {12, "rozez_idavezuv1.mp3", true, 1, false, false},     {13, "rozez_idavezuv2.mp3", true, -1, true, false},
    {14, "rozez_idavezuv3.mp3", true, 1, false, false},     {15, "", true, 2, false, false},
    {16, "zidov_home.mp3", true, -1, false, false},         {17, "rozez_idavezuv2.mp3", true, -1, true, false},
};

TEST_F(RoomHostTest, EveryHouseIsBuiltFromItsRow) {
    for (const HouseCase& c : kHouseCases) {
        SCOPED_TRACE("house " + std::to_string(c.house));
        // Host calls and music would otherwise carry over from the row before: the counts would
        // add up, and a row with an empty music name would find the previous track.
        env.host.clear();
        eng::AudioEngine::getInstance()->stopBackgroundMusic();
        start(c.house);
        ASSERT_NE(activity(), nullptr);
        EXPECT_EQ(activity()->getTag(), GameScene::kActivityTag);
        EXPECT_NE(host()->getOverlay(), nullptr);
        ASSERT_NE(background(), nullptr);
        EXPECT_EQ(background()->getHouse(), c.house);
        eng::Node* effects = host()->getChildByTag(GameScene::kEffectTag);
        ASSERT_NE(effects, nullptr);
        EXPECT_EQ(effects, GameEffectLayer::_s_instance);
        EXPECT_EQ(effects->getLocalZOrder(), GameScene::kEffectZ);
        ASSERT_NE(hud(), nullptr);
        EXPECT_EQ(hud()->getLocalZOrder(), GameScene::kMenuZ);
        EXPECT_EQ(env.audio().music().file, c.music);
        EXPECT_EQ(hostCalls(HostMethods::showAdmobJNI), c.bannerAtOnce ? 1 : 0);
        EXPECT_EQ(hostCalls(HostMethods::showAdmobInterstitialAdJNI), c.admobAtOnce ? 1 : 0);
        if (c.cbAfter > 0) {
            // Leaves 0.05 s on each side of the delay. For cbAfter 2 the clock stops at 1.95 s
            // with no call and at 2.05 s with one.
            play.advance(c.cbAfter - 0.05);
            EXPECT_EQ(hostCalls(HostMethods::showChartBoostJNI), 0);
            play.advance(0.1);
            EXPECT_EQ(hostCalls(HostMethods::showChartBoostJNI), 1);
        }
        if (c.lateBannerAndAdmob) {
            play.advance(1.95);
            EXPECT_EQ(hostCalls(HostMethods::showAdmobJNI), 0);
            play.advance(0.1);
            EXPECT_EQ(hostCalls(HostMethods::showAdmobJNI), 1);
            EXPECT_EQ(hostCalls(HostMethods::showAdmobInterstitialAdJNI), 1);
        }
        eng::Director::getInstance()->reset();
    }
}

TEST_F(RoomHostTest, TheRoomsActivitiesAreTheirClasses) {
    struct Case {
        int house;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        // They test with dynamic_cast, so a class derived from the named one passes too.
        bool (*is)(eng::Node*);
    };
    const Case cases[] = {
        {16, [](eng::Node* n) { return dynamic_cast<UI_chushi*>(n) != nullptr; }},
        {3, [](eng::Node* n) { return dynamic_cast<MakeUpMediator*>(n) != nullptr; }},
        {15, [](eng::Node* n) { return dynamic_cast<UI_jiapu*>(n) != nullptr; }},
        {12, [](eng::Node* n) { return dynamic_cast<UI_guanjia*>(n) != nullptr; }},
        {14, [](eng::Node* n) { return dynamic_cast<UI_guanjia*>(n) != nullptr; }},
        {1, [](eng::Node* n) { return dynamic_cast<StreetMediator*>(n) != nullptr; }},
        {11, [](eng::Node* n) { return dynamic_cast<UI_qiuqian*>(n) != nullptr; }},
        {9, [](eng::Node* n) { return dynamic_cast<UI_pintu*>(n) != nullptr; }},
        {17, [](eng::Node* n) { return dynamic_cast<UI_qiaoqiaoban*>(n) != nullptr; }},
        {6, [](eng::Node* n) { return dynamic_cast<StandInRoom*>(n) != nullptr; }},
    };
    for (const Case& c : cases) {
        start(c.house);
        EXPECT_TRUE(c.is(activity())) << "house " << c.house;
        eng::Director::getInstance()->reset();
    }
    // The page counts reach the router.
    start(3);
    EXPECT_EQ(router()->getPageMaxNum(), 10);
    switchTo(4);
    EXPECT_EQ(router()->getPageMaxNum(), 6);
    // The overlay's main layout goes to the player node in 3 and 4, to the
    // layout node elsewhere.
    EXPECT_EQ(router()->getPlayerNode(), host()->getOverlay()->getMainNode());
    switchTo(12);
    EXPECT_EQ(router()->getReaderUINode(), host()->getOverlay()->getMainNode());
}

TEST_F(RoomHostTest, TheHomeRoomsShareOneBackground) {
    struct Case {
        int from;
        int to;
        bool kept;
    };
    // Between home rooms (3, 4, 5, 8, 15 and 16 in these rows) the background node survives, even
    // on a reload such as 4 to 4. One end outside that group is enough to rebuild it, and so is a
    // reload of the street, 1 to 1.
    const Case cases[] = {
        {16, 15, true}, {15, 4, true}, {3, 5, true}, {5, 8, true}, {4, 4, true},
        {5, 1, false},  {1, 15, false}, {12, 1, false}, {8, 1, false}, {1, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        start(c.from);
        play.advance(0.1);
        // A raw pointer would not do: once the old background is freed, the new one may get the
        // same address and would then look like a kept node.
        eng::WeakRef<eng::Node> before(background());
        switchTo(c.to);
        ASSERT_NE(background(), nullptr);
        EXPECT_EQ(background() == before.get(), c.kept);
        EXPECT_EQ(background()->getTag(), GameScene::kBackgroundTag);
        eng::Director::getInstance()->reset();
    }
}

TEST_F(RoomHostTest, TheHomeDecorationsComeOnlyWithTheFirstRoomsAndOnce) {
    // Counts the skeleton nodes directly under "chuanglianceng". A missing root or curtain layer
    // gives 0 as well. The background is looked up on each call, so the lambda stays usable after
    // a switch.
    auto decorations = [] {
        eng::Node* root = background()->getLayoutRoot();
        eng::Node* curtains = root ? root->getChildByName("chuanglianceng") : nullptr;
        int n = 0;
        if (curtains)
            for (const eng::Ref<eng::Node>& c : curtains->getChildren()) n += dynamic_cast<eng::SkeletonNode*>(c.get()) ? 1 : 0;
        return n;
    };
    start(16);
    EXPECT_EQ(decorations(), 12);
    switchTo(15);
    switchTo(4);
    // Both switches, 16 to 15 and 15 to 4, keep the same background. Decorating it a second time
    // would give 24.
    EXPECT_EQ(decorations(), 12) << "the kept background is not decorated twice";
    // House 4 has to build its own background here. One kept from house 16 would still carry the
    // 12 decorations and hide the difference.
    eng::Director::getInstance()->reset();
    start(4);
    EXPECT_EQ(decorations(), 0) << "a panorama first built for the spa has none";
    eng::Director::getInstance()->reset();
    start(3);
    EXPECT_EQ(decorations(), 12);
    EXPECT_EQ(background()->getFrontLayerHome(),
              background()->getLayoutRoot()->getChildByName("qianceng_bg")->getPosition());
}

TEST_F(RoomHostTest, TheWardrobeDoorClosesOnTheWayFromTheMakeupTableAndGoesOtherwise) {
    provideSkeleton("test_door", {"kaimen", "guanmen", "daiji"});
    auto addDoor = [] {
        // In place of the one the makeup table puts there itself.
        background()->removeChildByTag(199);
        auto* door = eng::SkeletonNode::createWithFile("test_door.json", "test_door.atlas");
        background()->addChild(door, 0, 199);
        // This plain node under tag 99 shares the switch with the door but meets the opposite end:
        // from 3 to 5 the door stays and the node goes, from 4 to 15 the door goes and the node
        // stays.
        background()->addChild(eng::Node::create(), 0, 99);
        return door;
    };
    start(3);
    play.advance(0.1);
    eng::SkeletonNode* door = addDoor();
    switchTo(5);
    // The test must stop here on failure: if the switch had removed the door, the pointer would
    // dangle and the next line would use it.
    ASSERT_EQ(background()->getChildByTag(199), door);
    EXPECT_EQ(door->getCurrentAnimationName(), "guanmen");
    EXPECT_EQ(background()->getChildByTag(99), nullptr);

    eng::Director::getInstance()->reset();
    start(4);
    play.advance(0.1);
    addDoor();
    switchTo(15);
    EXPECT_EQ(background()->getChildByTag(199), nullptr);
    EXPECT_NE(background()->getChildByTag(99), nullptr);
}

TEST_F(RoomHostTest, TheShopsItemsMoveIntoThePanorama) {
    start(5);
    play.advance(0.1);
    switchTo(8);
    eng::Node* root = background()->getLayoutRoot();
    int items = 0;
    for (const eng::Ref<eng::Node>& c : root->getChildren()) items += c->getName() == "wupin" ? 1 : 0;
    EXPECT_EQ(items, 1) << "the panorama's own \"wupin\" is replaced, not doubled";
    // root is used again after this reload, which works only because reloading house 8 keeps the
    // panorama. Moving the items in once more without removing the old ones would count 2.
    switchTo(8);
    items = 0;
    for (const eng::Ref<eng::Node>& c : root->getChildren()) items += c->getName() == "wupin" ? 1 : 0;
    EXPECT_EQ(items, 1);
}

TEST_F(RoomHostTest, ANewHouseTakesTheSoundSetting) {
    GameOther::_volume = 0.5f;
    GameOther::bgVolume = 0.25f;
    start(16);
    eng::AudioEngine* audio = eng::AudioEngine::getInstance();
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0.5f);
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.25f);
    StartScene::isSound = false;
    // The flag is cleared before the switch, so building house 15 is what silences both volumes,
    // although 0.5 and 0.25 were set above. The fixture's TearDown turns the flag on again for the
    // next test.
    switchTo(15);
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0.0f);
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 0.0f);
}

TEST_F(RoomHostTest, TheBackKeyWalksItsTable) {
    struct Case {
        int from;
        int to;  // 0: the title
    };
    // Followed as a chain, house 8 leads through 5, 3, 4 and 15 to the title. Houses 6, 7, 9 to 14
    // and 17 go straight back to the street, 1.
    const Case cases[] = {{1, 15}, {4, 15}, {3, 4}, {5, 3}, {8, 5}, {6, 1},   {7, 1},  {9, 1},
                          {10, 1}, {11, 1}, {12, 1}, {13, 1}, {14, 1}, {17, 1}, {15, 0}, {16, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("from " + std::to_string(c.from));
        start(c.from);
        play.advance(0.1);
        // With its touches off a room ignores the key, so they are switched on here instead of
        // waiting for a pan or intro. Where the activity is no ButtonMediator this call does
        // nothing.
        enableTouches();
        play.pressBack();
        if (c.to == 0) {
            play.advanceFrames(1);
            ASSERT_NE(play.getRunningScene(), nullptr);
            EXPECT_NE(dynamic_cast<StartScene*>(play.getRunningScene()->getChildren().at(0).get()), nullptr);
        } else {
            EXPECT_EQ(GameScene::_houseIndex, c.to);
            EXPECT_TRUE(host()->isSwitching);
            // The street answers the key with its own flag, not the router's.
            auto* hooks = dynamic_cast<RoomHooks*>(activity());
            // The switch has only been requested, so activity() is still the room that took the
            // key. With neither a router nor hooks the pointer is null and the test stops before
            // reading it.
            bool* flag = router() ? &router()->isTouchEnabled : hooks ? hooks->touchEnabledFlag() : nullptr;
            ASSERT_NE(flag, nullptr);
            EXPECT_FALSE(*flag) << "the room's touches go off with the key";
        }
        eng::Director::getInstance()->reset();
    }
}

// Each ignored key must leave the host idle. A switch begun by an early step would still be
// running in the later ones and would make their checks meaningless.
TEST_F(RoomHostTest, TheBackKeyIsIgnoredWhenItMustBe) {
    start(4);
    play.advance(0.1);
    // The room's touches are off (the spa waits for its intro).
    router()->isTouchEnabled = false;
    play.pressBack();
    EXPECT_FALSE(host()->isSwitching);
    // Another key.
    enableTouches();
    play.pressKey(eng::KeyCode::Menu);
    EXPECT_FALSE(host()->isSwitching);
    // A release without a press (the key went down before the room host).
    host()->getOwnScene();
    play.host().key(eng::KeyCode::Back, false);
    EXPECT_FALSE(host()->isSwitching);
    // The photo overlay is open.
    eng::Node* photo = eng::Node::create();
    host()->getOwnScene()->addChild(photo, 0, GameScene::kPhotoTag);
    play.pressBack();
    EXPECT_FALSE(host()->isSwitching);
    photo->removeFromParent();
    // The key went down before the photo closed: its release now counts.
    play.host().key(eng::KeyCode::Back, false);
    // The press made under the photo is still pending although its own release was ignored, so
    // this lone release is enough. The earlier lone release had no such press and did nothing.
    EXPECT_TRUE(host()->isSwitching);
    EXPECT_EQ(GameScene::_houseIndex, 15);
}

TEST_F(RoomHostTest, ThePanCentresTheSpotAndHoldsTheTouchesMeanwhile) {
    start(16);
    play.advance(0.1);
    switchTo(15);
    ASSERT_FALSE(router()->isTouchEnabled);
    // The pan takes about 1.5 s: touches are still off at 1.4 s and on again at 1.6 s.
    play.advance(1.4);
    EXPECT_FALSE(router()->isTouchEnabled);
    play.advance(0.2);
    EXPECT_TRUE(router()->isTouchEnabled);
    eng::Node* root = background()->getLayoutRoot();
    eng::Node* spot = root->getChildByName("tingliuquyu")->getChildByName("jiapu");
    // A spot at x 384 needs no shift. One at x 600 under a root scale of 1.5 moves the background
    // to (384 - 600) * 1.5 = -324. The spot's own position is used directly, without any offset of
    // its parent "tingliuquyu".
    EXPECT_FLOAT_EQ(background()->getPositionX(), (384 - spot->getPositionX()) * root->getScaleX());
    // The spot is at the window's centre.
    EXPECT_NEAR(root->convertToWorldSpace(spot->getPosition()).x, 384.0f, 0.01f);

    // The makeup table and the spa enable their touches themselves.
    switchTo(4);
    // The same 1.6 s that were enough for house 15. Here the end of the pan must leave the flag
    // alone.
    play.advance(1.6);
    EXPECT_FALSE(router()->isTouchEnabled);

    // A spot the panorama lacks must not leave the room deaf.
    switchTo(15);
    // Cleared by hand so that the true below can come only from bgMove. No frame passes in
    // between, so it has to give the touches back within the call.
    router()->isTouchEnabled = false;
    const int warnings = eng::warningCount();
    host()->bgMove("no_such_spot");
    EXPECT_TRUE(router()->isTouchEnabled);
    EXPECT_GT(eng::warningCount(), warnings);
    // The failed lookup was deliberate, so its traces are dropped from the list of missing assets.
    eng::clearMissingAssets();
}

TEST_F(RoomHostTest, TheHouseTableNamesEverySwitchTarget) {
    for (int i = 0; i < kAllHouseCount; ++i) EXPECT_NE(findHouseDef(kAllHouses[i]), nullptr) << kAllHouses[i];
    // Houses 1 to 17 without 2 make 16. The loop alone would also pass with a shortened list, so
    // the count is pinned as well.
    EXPECT_EQ(kAllHouseCount, 16);
    EXPECT_EQ(findHouseDef(2), nullptr);
}

}  // namespace
