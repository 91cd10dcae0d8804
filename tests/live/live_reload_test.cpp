// Live content on a temporary copy of the neighbours' backgrounds source:
// the real generator regenerates what an edit touches, the room on screen is
// rebuilt in place, and a broken edit is shown without stopping the room.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "content_groups.h"
#include "engine/core/file_utils.h"
#include "engine/render/image.h"
#include "engine/render/screenshot.h"
#include "engine/scene/director.h"
#include "game/framework/game_test_env.h"
#include "live_room.h"
#include "regenerator.h"
#include "shell/GameScene.h"
#include "shell/MenuLayer.h"
#include "shell/UpdateLayer.h"
#include "state/GameData.h"
#include "support/content_pack.h"
#include "support/play_harness.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kSource = "houses/backgrounds.lc";
constexpr int kHall = 12;  // its background is bg_keting_linju1.png of that source
// The sky in the window of that picture, and a point of it on the 768 x 1024
// screen (nothing of the room covers it).
constexpr const char* kSkyLine = "    rect box=104,574,316,846 fill=#bfe6ff fill2=#e8f6ff grad=v";
constexpr const char* kGreenSky = "    rect box=104,574,316,846 fill=#20a040";
constexpr int kSkyX = 210, kSkyY = 1024 - 700;
// Generous: a run takes about a second; each poll is one frame and 10 ms.
constexpr int kMaxPolls = 6000;

std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::trunc);
    out << text;
}

class LiveReloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pack_.install()) << eng::test::PackSearchPath::kNoPack;
        static int serial = 0;
        root_ = (fs::temp_directory_path() / ("lumora-reload-" + std::to_string(getpid()) + "-" + std::to_string(serial++)))
                    .string();
        fs::remove_all(root_);
        // Only the sources the test edits; the rest of the pack is the built one.
        fs::create_directories(root_ + "/content/houses");
        fs::create_directories(root_ + "/pack");
        fs::copy_file(std::string(LUMORA_SOURCE_DIR) + "/content/" + kSource, source());
        fs::copy_file(std::string(LUMORA_SOURCE_DIR) + "/content/characters.lc", root_ + "/content/characters.lc");
        // New files land in the test's pack, searched before the built one.
        eng::FileUtils::addSearchPath(root_ + "/pack", true);

        live::LiveSetup setup;
        setup.contentDir = root_ + "/content";
        setup.characters = root_ + "/content/characters.lc";
        setup.generator.program = LUMORA_CONTENTGEN;
        setup.generator.packDir = root_ + "/pack";
        setup.generator.stampDir = root_ + "/stamps";
        setup.generator.stagingDir = root_ + "/staging";
        room_ = std::make_unique<live::LiveRoom>(setup);
        ASSERT_TRUE(room_->ok()) << room_->error();

        play.runScene(GameScene::createScene(kHall, false));
        play.advance(1.0);
    }
    void TearDown() override {
        room_.reset();
        eng::Director::getInstance()->reset();
        pack_.restore();
        fs::remove_all(root_);
    }

    std::string source() const { return root_ + "/content/" + kSource; }
    void editSource(const std::string& from, const std::string& to) {
        std::string text = readFile(source());
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << from;
        writeFile(source(), text.replace(at, from.size(), to));
    }
    // Steps the game (with the live content) until `done`, in frames and
    // real time, since the generator runs beside the game.
    bool waitFor(const std::function<bool()>& done) {
        for (int i = 0; i < kMaxPolls; ++i) {
            if (done()) return true;
            room_->update();
            play.advanceFrames(1);
            usleep(10000);
        }
        return false;
    }
    // The screen's pixel at (x, y), y down from the top.
    static eng::Color4B pixel(int x, int y) {
        eng::Image* shot = eng::captureScreen();
        const uint8_t* p = shot->getData() + (static_cast<size_t>(y) * shot->getWidth() + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    static GameScene* host() { return GameScene::gameScene.get(); }

    eng::test::PlayHarness play;
    GameTestEnv env;
    std::unique_ptr<live::LiveRoom> room_;
    std::string root_;

private:
    eng::test::PackSearchPath pack_;
};

TEST_F(LiveReloadTest, AnEditedPictureShowsInTheRebuiltRoomWithTheSameHouseAndState) {
    GameData* data = GameData::getInstance();
    data->setYoushanduCount(30);
    data->setHairIndex(3);
    MenuLayer* hud = host()->getMenu();
    ASSERT_NE(hud, nullptr);
    eng::WeakRef<eng::Node> oldActivity(host()->getActivity());
    const int lastHouse = GameScene::_lastHouseIndex;
    const eng::Color4B before = pixel(kSkyX, kSkyY);
    ASSERT_GT(before.b, 200);  // the light blue sky is there

    editSource(kSkyLine, kGreenSky);
    ASSERT_TRUE(waitFor([&] { return room_->reloadCount() == 1 && !host()->isSwitching; }));
    play.advance(0.5);

    const eng::Color4B after = pixel(kSkyX, kSkyY);
    EXPECT_LT(after.r, 60);
    EXPECT_GT(after.g, 140);
    EXPECT_LT(after.b, 100);
    EXPECT_FALSE(room_->lastReloadTime().empty());
    EXPECT_TRUE(fs::exists(root_ + "/pack/bg_keting_linju1.png"));
    EXPECT_TRUE(fs::exists(root_ + "/stamps/houses__backgrounds.lc.stamp"));
    EXPECT_FALSE(fs::exists(root_ + "/staging/houses__backgrounds.lc"));
    // Rebuilt in place: a new activity in the same house, the same HUD and state.
    EXPECT_EQ(oldActivity.get(), nullptr);  // the old one is gone
    EXPECT_NE(host()->getActivity(), nullptr);
    EXPECT_EQ(GameScene::_houseIndex, kHall);
    EXPECT_EQ(GameScene::_lastHouseIndex, lastHouse);
    EXPECT_EQ(host()->getMenu(), hud);
    EXPECT_EQ(data->getYoushanduCount(), 30);
    EXPECT_EQ(data->getHairIndex(), 3);
    EXPECT_FALSE(room_->banner().isShown());

    // F5: the same rebuild by hand, the new picture stays.
    eng::WeakRef<eng::Node> reloaded(host()->getActivity());
    room_->rebuildNow();
    ASSERT_TRUE(waitFor([&] { return room_->reloadCount() == 2 && !host()->isSwitching; }));
    EXPECT_EQ(reloaded.get(), nullptr);
    EXPECT_GT(pixel(kSkyX, kSkyY).g, 140);
}

TEST_F(LiveReloadTest, ABrokenSourceShowsItsErrorAndTheRoomPlaysOnWithTheLastGoodPack) {
    const eng::Color4B before = pixel(kSkyX, kSkyY);
    std::string text = readFile(source());
    const int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + text.find(kSkyLine), '\n'));
    editSource(kSkyLine, std::string(kGreenSky) + " colour=red");
    ASSERT_TRUE(waitFor([&] { return room_->banner().isShown(); }));

    const std::string message = room_->banner().message();
    EXPECT_EQ(message.rfind("content/houses/backgrounds.lc:" + std::to_string(line) + ": error: ", 0), 0u) << message;
    EXPECT_NE(message.find("colour"), std::string::npos) << message;
    ASSERT_NE(room_->banner().node()->getParent(), nullptr);
    EXPECT_EQ(room_->banner().node()->getParent(), play.getRunningScene());
    EXPECT_EQ(room_->reloadCount(), 0u);
    EXPECT_FALSE(fs::exists(root_ + "/pack/bg_keting_linju1.png"));

    // The room is untouched and still answers: the HUD's arrow leads to the street.
    play.advance(1.0);
    EXPECT_EQ(GameScene::_houseIndex, kHall);
    const eng::Color4B still = pixel(kSkyX, kSkyY);
    EXPECT_EQ(still.r, before.r);
    EXPECT_EQ(still.b, before.b);
    MenuLayer* hud = host()->getMenu();
    ASSERT_TRUE(hud && hud->nextButton.get());
    play.tap(eng::test::PlayHarness::worldCenter(hud->nextButton.get()));
    ASSERT_TRUE(waitFor([] { return GameScene::_houseIndex == 1 && !host()->isSwitching; }));
    EXPECT_TRUE(room_->banner().isShown());  // until the file is fixed

    // Fixed: the banner goes and the street (which does not show it) is rebuilt.
    editSource(" colour=red", "");
    ASSERT_TRUE(waitFor([&] { return !room_->banner().isShown() && room_->reloadCount() == 1; }));
    EXPECT_EQ(room_->banner().node()->getParent(), nullptr);
    EXPECT_EQ(GameScene::_houseIndex, 1);
}

// Which groups a changed file feeds, as the content build sees it.
TEST(LiveContentGroups, AChangeFeedsTheGroupsTheBuildWouldRun) {
    const fs::path root = fs::temp_directory_path() / ("lumora-groups-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "content/a/art");
    fs::create_directories(root / "content/b");
    fs::create_directories(root / "outside");
    const std::string c = (root / "content").string();
    writeFile(c + "/characters.lc", "");
    writeFile(c + "/a/one.lc", "file real.png\nfile cover.png from=../../outside/cover.png\n");
    writeFile(c + "/a/two.lc", "");
    writeFile(c + "/b/three.lc", "");
    live::ContentGroups groups(c, c + "/characters.lc");
    const std::string one = c + "/a/one.lc", two = c + "/a/two.lc", three = c + "/b/three.lc";
    struct Case {
        std::string changed;
        std::vector<std::string> groups;
    } cases[] = {
        {c + "/a/one.lc", {one}},
        {c + "/characters.lc", {one, two, three}},
        {c + "/a/real.png", {one, two}},       // a file in the folder feeds its groups
        {c + "/a/art/final.png", {one, two}},  // a subfolder without groups: the folder above
        {(root / "outside/cover.png").string(), {one}},
        {(root / "outside/other.png").string(), {}},
        {c + "/a/gone.lc", {}},
        {c + "/a/CMakeLists.txt", {}},
        {c + "/a/notes.md", {}},
        {c + "/a/.one.lc.swp", {}},
        {c + "/a/one.lc~", {}},
    };
    for (const Case& k : cases) EXPECT_EQ(groups.groupsFor(k.changed), k.groups) << k.changed;
    EXPECT_EQ(groups.outsideFolders(), std::vector<std::string>{(root / "outside").string()});
    EXPECT_EQ(groups.stampName(three), "b__three.lc.stamp");
    EXPECT_EQ(groups.displayPath(three), "content/b/three.lc");
    fs::remove_all(root);
}

TEST(LiveContentGroups, TheBannerLineIsTheGeneratorsFirstError) {
    EXPECT_EQ(live::firstErrorLine("note: speaking 3 voices\n"
                                   "content/x.lc:4: error: unknown key 'colour' for circle\n"
                                   "content/x.lc:9: error: bad number\n"
                                   "lumora-contentgen: 2 error(s); the stamp was not written\n"),
              "content/x.lc:4: error: unknown key 'colour' for circle");
    EXPECT_EQ(live::firstErrorLine("something odd\n\n"), "something odd");
    EXPECT_EQ(live::firstErrorLine(""), "");
}

}  // namespace
