// What a game test needs around the play harness: a recording host
// installed, a recording audio backend, a fresh game-state store and the
// framework's shared statics back at their start values.
//
//   GameTestEnv env;             // after (or instead of) a PlayHarness
//   env.audio().calls() ... env.host.methodNames() ...
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bridge/ADManager.h"
#include "bridge/HostBridge.h"
#include "bridge/RecordingHost.h"
#include "engine/audio/audio_engine.h"
#include "engine/audio/recording_audio_backend.h"
#include "engine/core/file_utils.h"
#include "engine/core/log.h"
#include "engine/render/image.h"
#include "framework/GameOther.h"
#include "framework/GameSoundManager.h"
#include "shell/GameScene.h"
#include "state/GameData.h"

class GameTestEnv {
public:
    GameTestEnv() {
        auto backend = std::make_unique<eng::RecordingAudioBackend>();
        audio_ = backend.get();
        eng::AudioEngine::getInstance()->setBackend(std::move(backend));
        resetStatics();
    }
    ~GameTestEnv() {
        resetStatics();
        if (!dir_.empty()) {
            std::vector<std::string> paths;
            for (const std::string& p : eng::FileUtils::getSearchPaths())
                if (p != dir_) paths.push_back(p);
            eng::FileUtils::setSearchPaths(paths);
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
        }
        eng::AudioEngine::getInstance()->setBackend(nullptr);
    }
    GameTestEnv(const GameTestEnv&) = delete;
    GameTestEnv& operator=(const GameTestEnv&) = delete;

    eng::RecordingAudioBackend& audio() { return *audio_; }
    // Effect files started, in order (one-shots and loops).
    std::vector<std::string> playedEffects() const {
        std::vector<std::string> files;
        for (const eng::AudioCall& c : audio_->calls())
            if (c.op == eng::AudioCall::Op::PlayEffect) files.push_back(c.file);
        return files;
    }

    // Makes files of these names findable (empty files in a private folder
    // at the front of the search path), for tests that must not depend on
    // the content pack: sounds are found by name only.
    void provideFiles(const std::vector<std::string>& names) {
        if (dir_.empty()) {
            char tmpl[] = "/tmp/lumora_test_content_XXXXXX";
            if (!::mkdtemp(tmpl)) return;
            dir_ = tmpl;
            eng::FileUtils::addSearchPath(dir_, true);
        }
        for (const std::string& n : names) provideFile(n, "");
    }
    void provideFile(const std::string& name, const std::string& content) {
        if (dir_.empty()) provideFiles({});
        if (FILE* f = std::fopen((dir_ + "/" + name).c_str(), "wb")) {
            std::fwrite(content.data(), 1, content.size(), f);
            std::fclose(f);
        }
    }
    // An opaque white picture of that size.
    void providePng(const std::string& name, int width, int height) {
        if (dir_.empty()) provideFiles({});
        eng::Ref<eng::Image> image(eng::Image::create(width, height));
        std::fill(image->pixels().begin(), image->pixels().end(), uint8_t{255});
        image->saveToFile(dir_ + "/" + name);
    }
    // A small endless particle description (start size 20, variance 4). (start size 20, variance 4).
    void provideParticles(const std::string& name) {
        providePng("test_spark.png", 4, 4);
        provideFile(name,
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                    "<key>format</key><string>lumora-particles</string><key>texture</key><string>test_spark.png</string>"
                    "<key>duration</key><real>-1</real><key>maxParticles</key><integer>10</integer>"
                    "<key>life</key><real>0.5</real><key>startSize</key><real>20</real>"
                    "<key>startSizeVariance</key><real>4</real><key>endSize</key><real>2</real>"
                    "</dict></plist>\n");
    }

    RecordingHost host;

private:
    static void resetStatics() {
        GameSoundManager::getInstance()->stopAllEffect();
        GameSoundManager::getInstance()->setIsPauseSound(false);
        GameData::discardInstance();
        ADManager::_isRewardCacheDone = false;
        ADManager::rewardCount = 0;
        GameScene::_houseIndex = 0;
        GameScene::menuOffY = 0;
        GameOther::_volume = 1.0f;
        GameOther::bgVolume = 1.0f;
        GameOther::isMenuTouch = true;
        GameOther::starVector.clear();
    }

    eng::RecordingAudioBackend* audio_ = nullptr;
    std::string dir_;
    ScopedHost installed_{&host};
};
