/*
 * Sets up a headless game and takes it down again. The content path, the silent sound, the seed
 * and the host's photo answer are in place before the application is created and launched, so the
 * launch already runs with them.
 */
#include "session.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "engine/audio/audio_engine.h"
#include "engine/audio/silent_audio_backend.h"
#include "engine/core/file_utils.h"
#include "engine/core/log.h"
#include "engine/render/sprite.h"
#include "engine/scene/director.h"
#include "game_probe.h"
#include "shell/GameApplication.h"
#include "shell/StartScene.h"

namespace monkey {

Session::Session(uint64_t seed) {
    // The pack: $LUMORA_CONTENT, else the build tree's.
    const char* content = std::getenv("LUMORA_CONTENT");
    // An empty variable counts as unset.
    eng::FileUtils::addSearchPath(content && *content ? content : LUMORA_CONTENT_DIR);
    eng::AudioEngine::getInstance()->setBackend(std::make_unique<eng::SilentAudioBackend>());
    eng::Director::getInstance()->random().setSeed(seed);
    // Photos are written where a phone app would say, then thrown away.
    photo_ = "/tmp/lumora-monkey-photo-" + std::to_string(::getpid()) + ".png";
    host_.setStringResult("getSDPictures", photo_);
    app_.reset(GameApplication::createFromHost());
    app_->applicationDidFinishLaunching();
}

Session::~Session() {
    // Runs while the application and the host still exist, since members are destroyed after this
    // body.
    eng::Director::getInstance()->reset();
    std::remove(photo_.c_str());
    eng::AudioEngine::getInstance()->setBackend(nullptr);
}

bool Session::waitFor(const std::function<bool()>& done, double timeout) { return headless_.stepUntil(done, timeout); }

bool Session::playFromTitle() {
    auto tappable = [] {
        StartScene* t = title();
        eng::Sprite* b = t ? t->getPlayButton() : nullptr;
        // Waits until the button is fully opaque and at least full size, so the tap does not come
        // during a fade or while it is still small.
        return b && b->getOpacity() == 255 && b->getScale() >= 1.0f;
    };
    if (!waitFor(tappable, 10.0)) return false;
    const eng::Vec2 at = worldCentre(title()->getPlayButton());
    headless_.touchBegan(0, at);
    headless_.stepFrame();
    headless_.touchEnded(0, at);
    return waitFor(inRooms, 5.0);
}

}  // namespace monkey
