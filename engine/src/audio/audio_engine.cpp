/*
 * Front end for sound: it turns file names into paths, limits the parameters and passes the calls
 * to a replaceable backend. A backend is always set, the silent one by default, so the methods use
 * it unchecked. Volumes are kept here as well, to be handed to the next backend. A file that can't
 * be found is reported and not played.
 */
#include "engine/audio/audio_engine.h"

#include <algorithm>
#include <cmath>

#include "engine/audio/silent_audio_backend.h"
#include "engine/core/asset_misses.h"
#include "engine/core/file_utils.h"
#include "engine/core/log.h"

namespace eng {
namespace {

// Returns a reference to the pointer, so creating and destroying work on the same slot.
AudioEngine*& instanceSlot() {
    static AudioEngine* instance = nullptr;
    return instance;
}

// NaN becomes `lo`.
float clampUnit(float v, float lo, float hi) { return v >= lo ? std::min(v, hi) : lo; }

}  // namespace

AudioEngine* AudioEngine::getInstance() {
    AudioEngine*& slot = instanceSlot();
    if (!slot) slot = new AudioEngine();
    return slot;
}

void AudioEngine::destroyInstance() {
    AudioEngine*& slot = instanceSlot();
    if (!slot) return;
    // Playback ends before the backend is deleted. Pointers from an earlier getInstance() dangle
    // afterwards; the next call builds a new engine.
    slot->backend_->stopAllEffects();
    slot->backend_->stopMusic();
    delete slot;
    slot = nullptr;
}

AudioEngine::AudioEngine() : backend_(std::make_unique<SilentAudioBackend>()) {}

void AudioEngine::setBackend(std::unique_ptr<AudioBackend> backend) {
    // The old backend is silenced while still owned, and the music name is cleared because the new
    // one starts with nothing playing.
    backend_->stopAllEffects();
    backend_->stopMusic();
    musicFile_.clear();
    // Passing null selects the silent backend, which keeps backend_ non-null.
    backend_ = backend ? std::move(backend) : std::make_unique<SilentAudioBackend>();
    backend_->setMusicVolume(musicVolume_);
    backend_->setEffectsVolume(effectsVolume_);
}

// On false the caller must play nothing; the miss has already been reported and the backend told.
bool AudioEngine::resolve(const std::string& name, SoundFile& out) {
    out.name = name;
    out.path = name.empty() ? std::string() : FileUtils::fullPathForFilename(name);
    if (!out.path.empty()) return true;
    if (name.empty())
        ENG_WARN("audio", "empty sound file name; nothing played");
    else
        reportMissingAsset(AssetKind::File, name, "audio");  // logs the first miss of each name
    backend_->fileMissing(name);
    return false;
}

void AudioEngine::playBackgroundMusic(const std::string& file, bool loop) {
    SoundFile f;
    if (!resolve(file, f)) {
        // A missing track also ends the current one, so the old music doesn't run on in its place.
        stopBackgroundMusic();
        return;
    }
    musicFile_ = file;
    backend_->playMusic(f, loop);
}

void AudioEngine::stopBackgroundMusic() {
    musicFile_.clear();
    backend_->stopMusic();
}

void AudioEngine::pauseBackgroundMusic() { backend_->pauseMusic(); }
void AudioEngine::resumeBackgroundMusic() { backend_->resumeMusic(); }
bool AudioEngine::isBackgroundMusicPlaying() const { return backend_->isMusicPlaying(); }

void AudioEngine::setBackgroundMusicVolume(float volume) {
    // 5 becomes 1; NaN becomes 0, which is silence.
    musicVolume_ = clampUnit(volume, 0, 1);
    backend_->setMusicVolume(musicVolume_);
}

void AudioEngine::preloadBackgroundMusic(const std::string& file) {
    SoundFile f;
    if (resolve(file, f)) backend_->preloadMusic(f);
}

EffectId AudioEngine::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    // Taken before the file is looked up, so a missing file still yields an id that can be passed
    // to stopEffect().
    const EffectId id = nextId_++;
    if (nextId_ == 0) nextId_ = 1;  // wrapped: 0 stays invalid
    SoundFile f;
    if (!resolve(file, f)) return id;
    // Written as a negation so that NaN is caught along with zero and negative values.
    if (!(pitch > 0)) pitch = 1;
    // Pitch is capped at 4, so 10 plays as 4. A NaN pan becomes -1 and a NaN gain 0.
    backend_->playEffect(id, f, loop, std::min(pitch, 4.0f), clampUnit(pan, -1, 1), clampUnit(gain, 0, 1));
    return id;
}

void AudioEngine::stopEffect(EffectId id) {
    // Only the invalid id is filtered here; ids of finished or missing sounds still reach the
    // backend.
    if (id != 0) backend_->stopEffect(id);
}
void AudioEngine::pauseEffect(EffectId id) {
    if (id != 0) backend_->pauseEffect(id);
}
void AudioEngine::resumeEffect(EffectId id) {
    if (id != 0) backend_->resumeEffect(id);
}
void AudioEngine::stopAllEffects() { backend_->stopAllEffects(); }
void AudioEngine::pauseAllEffects() { backend_->pauseAllEffects(); }
void AudioEngine::resumeAllEffects() { backend_->resumeAllEffects(); }

void AudioEngine::setEffectsVolume(float volume) {
    effectsVolume_ = clampUnit(volume, 0, 1);
    backend_->setEffectsVolume(effectsVolume_);
}

void AudioEngine::preloadEffect(const std::string& file) {
    SoundFile f;
    if (resolve(file, f)) backend_->preloadEffect(f);
}

void AudioEngine::unloadEffect(const std::string& file) {
    SoundFile f;
    f.name = file;
    // Bypasses resolve(), so unloading a missing file isn't reported as a miss.
    f.path = FileUtils::fullPathForFilename(file);
    if (!f.path.empty()) backend_->unloadEffect(f);
}

void AudioEngine::unloadBackgroundMusic(const std::string& file) {
    SoundFile f;
    f.name = file;
    f.path = FileUtils::fullPathForFilename(file);
    if (f.path.empty()) return;
    // Compares the names as given, not the resolved paths.
    if (file == musicFile_) musicFile_.clear();
    backend_->unloadMusic(f);
}

}  // namespace eng
