/*
 * Passes sound requests to the audio engine and keeps a record of the running loops. Names and
 * engine ids lie in two lists that grow and shrink together, so one index fits both. While
 * isPauseSound_ is set the play calls do nothing, but stopping still works.
 */
#include "framework/GameSoundManager.h"

#include "engine/audio/audio_engine.h"
#include "engine/core/log.h"

GameSoundManager* GameSoundManager::getInstance() {
    static GameSoundManager* instance = new GameSoundManager();
    return instance;
}

void GameSoundManager::playEffect(const char* name) {
    ENG_FAIL_IF(!name, , "effect name is null");
    if (isPauseSound_) return;
    eng::AudioEngine::getInstance()->playEffect(name, false, 1.0f, 0.0f, 1.0f);
}

void GameSoundManager::playBgSound(const char* name) {
    ENG_FAIL_IF(!name, , "music name is null");
    if (isPauseSound_) return;
    eng::AudioEngine::getInstance()->playBackgroundMusic(name, true);
}

void GameSoundManager::playLoopEffect(const char* name) {
    ENG_FAIL_IF(!name, , "effect name is null");
    if (isPauseSound_) return;
    // stopLoopEffect ends one entry per call, so a second entry of the same name would keep
    // sounding after it.
    for (const std::string& listed : loopNames_)
        if (listed == name) return;
    unsigned id = eng::AudioEngine::getInstance()->playEffect(name, true, 1.0f, 0.0f, 1.0f);
    loopNames_.push_back(name);
    loopIds_.push_back(id);
}

void GameSoundManager::stopLoopEffect(const char* name) {
    ENG_FAIL_IF(!name, , "effect name is null");
    for (size_t i = 0; i < loopNames_.size(); ++i) {
        if (loopNames_[i] != name) continue;
        // The id must be read before the erase, which moves later entries down to this index.
        unsigned id = loopIds_[i];
        loopNames_.erase(loopNames_.begin() + static_cast<std::ptrdiff_t>(i));
        loopIds_.erase(loopIds_.begin() + static_cast<std::ptrdiff_t>(i));
        eng::AudioEngine::getInstance()->stopEffect(id);
        return;
    }
}

void GameSoundManager::stopAllEffect() {
    loopNames_.clear();
    loopIds_.clear();
    eng::AudioEngine::getInstance()->stopAllEffects();
}

void GameSoundManager::DidEnterBackground() {
    eng::AudioEngine::getInstance()->pauseBackgroundMusic();
    eng::AudioEngine::getInstance()->pauseAllEffects();
}

void GameSoundManager::WillEnterForeground() {
    // With the flag set, music paused by DidEnterBackground stays paused on return.
    if (isPauseSound_) return;
    eng::AudioEngine::getInstance()->resumeBackgroundMusic();
}
