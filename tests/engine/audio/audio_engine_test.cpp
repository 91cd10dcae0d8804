/*
 * Drives the shared AudioEngine against a backend that records calls and keeps a playing state
 * instead of making sound. Requests go through the engine, which looks up files, clamps values and
 * gives out effect ids, and the tests then compare its answers with what reached the recorder. The
 * engine, the search paths, the log sink and the list of missing assets outlive a single test, so
 * the fixture and the tests set them up and put them back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>

#include "engine/audio/audio_engine.h"
#include "engine/audio/recording_audio_backend.h"
#include "engine/core/asset_misses.h"
#include "engine/core/file_utils.h"
#include "engine/core/log.h"

using namespace eng;
using Op = AudioCall::Op;

namespace {

class AudioEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name make the folder this test's own, so test processes running side
        // by side do not delete each other's files.
        dir_ = std::filesystem::temp_directory_path() /
               ("lumora_audio_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
        // One byte is enough: the engine needs the files to exist, and the recorder does not
        // decode them.
        for (const char* name : {"bg1.mp3", "bg2.mp3", "shower.mp3", "fenpu.wav"}) std::ofstream(dir_ / name) << "x";
        oldPaths_ = FileUtils::getSearchPaths();
        FileUtils::addSearchPath(dir_.string(), true);
        audio = AudioEngine::getInstance();
        // Detaches the earlier backend first, so that music or effects from another test are gone
        // before the volumes go back to full.
        audio->setBackend(nullptr);
        audio->setBackgroundMusicVolume(1);
        audio->setEffectsVolume(1);
        auto backend = std::make_unique<RecordingAudioBackend>();
        // Taken before the move below, after which the engine owns the backend.
        rec = backend.get();
        audio->setBackend(std::move(backend));
        // Attaching a backend already hands it the current volumes; clearing the list leaves the
        // calls made by the test itself.
        rec->clearCalls();
    }
    void TearDown() override {
        audio->setBackend(nullptr);
        FileUtils::setSearchPaths(oldPaths_);
        std::filesystem::remove_all(dir_);
        // The missing-file test installs a sink that writes to a vector local to it, so that sink
        // must not stay for the tests that follow.
        setLogSink(nullptr);
    }
    AudioEngine* audio = nullptr;
    // Borrowed from the engine: valid until the next setBackend().
    RecordingAudioBackend* rec = nullptr;

private:
    std::filesystem::path dir_;
    std::vector<std::string> oldPaths_;
};

TEST_F(AudioEngineTest, MusicReplacesPausesResumesAndStops) {
    audio->playBackgroundMusic("bg1.mp3", true);
    EXPECT_EQ(rec->music().file, "bg1.mp3");
    EXPECT_TRUE(rec->music().loop);
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());

    audio->playBackgroundMusic("bg2.mp3", false);
    EXPECT_EQ(rec->music().file, "bg2.mp3");
    EXPECT_FALSE(rec->music().loop);
    EXPECT_EQ(audio->getBackgroundMusicFile(), "bg2.mp3");

    audio->pauseBackgroundMusic();
    EXPECT_TRUE(rec->music().paused);
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->resumeBackgroundMusic();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());

    audio->stopBackgroundMusic();
    EXPECT_EQ(rec->music().file, "");
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    audio->pauseBackgroundMusic();  // nothing to pause
    EXPECT_FALSE(rec->music().paused);
    // Two files, two plays: resuming goes on with the same music and does not start it again.
    EXPECT_EQ(rec->countCalls(Op::PlayMusic), 2);
}

TEST_F(AudioEngineTest, VolumesAreClampedAndReachTheBackend) {
    struct Row {
        float in, out;
    };
    // NaN needs its own row because comparisons with it are false, so a simple clamp can let it
    // through; here it has to become 0. The last row brings the volumes back to 1.
    const Row rows[] = {{0.5f, 0.5f}, {-1, 0}, {3, 1}, {std::numeric_limits<float>::quiet_NaN(), 0}, {1, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.in);
        audio->setBackgroundMusicVolume(r.in);
        audio->setEffectsVolume(r.in);
        EXPECT_EQ(audio->getBackgroundMusicVolume(), r.out);
        EXPECT_EQ(audio->getEffectsVolume(), r.out);
        EXPECT_EQ(rec->musicVolume(), r.out);
        EXPECT_EQ(rec->effectsVolume(), r.out);
    }
    // A new backend starts with the current volumes and the old one falls silent.
    audio->setBackgroundMusicVolume(0.25f);
    audio->playBackgroundMusic("bg1.mp3");
    audio->playEffect("shower.mp3", true);
    auto next = std::make_unique<RecordingAudioBackend>();
    RecordingAudioBackend* second = next.get();
    audio->setBackend(std::move(next));  // destroys `rec`
    rec = second;
    EXPECT_EQ(second->musicVolume(), 0.25f);
    // Volumes carry over to the new backend, but the music does not: it has to be started again.
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
}

TEST_F(AudioEngineTest, EffectsGetDistinctIdsAndTheirParameters) {
    EffectId a = audio->playEffect("shower.mp3", true, 1.0f, 0.0f, 1.0f);
    EffectId b = audio->playEffect("fenpu.wav");
    // After the name come loop, pitch, pan and gain. The pan of -3 is held at -1 and the gain of 7
    // at 1, while the pitch passes unchanged.
    EffectId c = audio->playEffect("shower.mp3", false, 0.5f, -3.0f, 7.0f);
    EXPECT_NE(a, 0u);
    EXPECT_NE(a, b);
    EXPECT_NE(b, c);
    ASSERT_EQ(rec->effects().size(), 3u);
    const auto* ea = rec->findEffect(a);
    ASSERT_NE(ea, nullptr);
    EXPECT_TRUE(ea->loop);
    EXPECT_FALSE(rec->findEffect(b)->loop);
    const auto* ec = rec->findEffect(c);
    EXPECT_EQ(ec->pitch, 0.5f);
    EXPECT_EQ(ec->pan, -1.0f);  // clamped
    EXPECT_EQ(ec->gain, 1.0f);  // clamped
    EXPECT_EQ(rec->effectCount("shower.mp3"), 2);

    audio->stopEffect(a);
    EXPECT_EQ(rec->findEffect(a), nullptr);
    EXPECT_NE(rec->findEffect(c), nullptr);  // same file, other id: still playing
    audio->stopEffect(a);                    // twice: harmless
    audio->stopEffect(0);
    // Both stops of `a` are passed on, although the second finds nothing.
    EXPECT_EQ(rec->countCalls(Op::StopEffect), 2);  // id 0 never reaches the backend

    audio->pauseAllEffects();
    EXPECT_TRUE(rec->findEffect(b)->paused && rec->findEffect(c)->paused);
    audio->resumeAllEffects();
    EXPECT_FALSE(rec->findEffect(b)->paused || rec->findEffect(c)->paused);
    audio->playBackgroundMusic("bg1.mp3");
    audio->stopAllEffects();
    EXPECT_TRUE(rec->effects().empty());
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());  // music goes on
}

TEST_F(AudioEngineTest, MissingFileWarnsOnceRecordsTheMissAndStillGivesAnId) {
    // The list of misses is shared by the whole process, so it is emptied for the count of 1 below
    // to hold.
    clearMissingAssets();
    std::vector<std::string> warnings;
    setLogSink([&](LogLevel level, const char*, const std::string& m) {
        if (level >= LogLevel::Warning) warnings.push_back(m);
    });
    EffectId first = audio->playEffect("nothere.mp3", true);
    EffectId second = audio->playEffect("nothere.mp3");
    // A missing effect still gets an id of its own, so a caller can keep it and stop it later
    // without a special case.
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, second);
    EXPECT_TRUE(rec->effects().empty());
    audio->stopEffect(first);  // harmless
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("nothere.mp3"), std::string::npos);
    // The backend hears of both attempts, while the warning and the asset list hold one entry for
    // the name.
    EXPECT_EQ(rec->missingFiles(), (std::vector<std::string>{"nothere.mp3", "nothere.mp3"}));
    ASSERT_EQ(missingAssetCount(), 1u);
    EXPECT_EQ(missingAssets()[0].kind, AssetKind::File);
    EXPECT_EQ(missingAssets()[0].name, "nothere.mp3");

    // Missing music stops the old music instead of leaving the last room's tune.
    audio->playBackgroundMusic("bg1.mp3");
    audio->playBackgroundMusic("gone.mp3");
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());
    EXPECT_EQ(audio->getBackgroundMusicFile(), "");
    audio->preloadEffect("gone.wav");
    audio->playBackgroundMusic("");
    EXPECT_EQ(rec->countCalls(Op::PreloadEffect), 0);
    // The two tries of nothere.mp3, then gone.mp3, gone.wav and the empty name, which counts as a
    // miss too.
    EXPECT_EQ(rec->missingFiles().size(), 5u);
}

TEST_F(AudioEngineTest, PreloadAndUnloadReachTheBackendByName) {
    audio->preloadEffect("fenpu.wav");
    audio->preloadBackgroundMusic("bg1.mp3");
    EXPECT_EQ(rec->preloadedEffects(), (std::vector<std::string>{"fenpu.wav"}));
    EXPECT_EQ(rec->preloadedMusic(), (std::vector<std::string>{"bg1.mp3"}));
    // Unloading takes the same name as preloading and removes that entry.
    audio->unloadEffect("fenpu.wav");
    EXPECT_TRUE(rec->preloadedEffects().empty());
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());  // preloading plays nothing
}

}  // namespace
