/*
 * Stands in for an audio output by remembering what it was asked to do. Each request is first
 * appended to calls_, then applied to a small model: the current music, the list of started
 * effects, the volumes and the preloaded names. The query methods read either the history or the
 * model, so a request that changes nothing still shows up in calls_.
 */
#include "engine/audio/recording_audio_backend.h"

#include <algorithm>

namespace eng {

// The returned reference lets the caller fill in further fields, but only until the next record(),
// since push_back may move the elements.
AudioCall& RecordingAudioBackend::record(AudioCall::Op op, const std::string& file, EffectId id) {
    AudioCall c{op, file};
    c.id = id;
    calls_.push_back(std::move(c));
    return calls_.back();
}

// Returns the first match. playEffect does not reject an id already in the list, so with
// duplicates pause and resume touch only the oldest entry.
RecordingAudioBackend::Effect* RecordingAudioBackend::effect(EffectId id) {
    for (Effect& e : effects_)
        if (e.id == id) return &e;
    return nullptr;
}

const RecordingAudioBackend::Effect* RecordingAudioBackend::findEffect(EffectId id) const {
    return const_cast<RecordingAudioBackend*>(this)->effect(id);
}

// An empty file matches any name, so the count then covers every call of that op.
int RecordingAudioBackend::countCalls(AudioCall::Op op, const std::string& file) const {
    return static_cast<int>(std::count_if(calls_.begin(), calls_.end(), [&](const AudioCall& c) {
        return c.op == op && (file.empty() || c.file == file);
    }));
}

std::vector<std::string> RecordingAudioBackend::missingFiles() const {
    std::vector<std::string> out;
    for (const AudioCall& c : calls_)
        if (c.op == AudioCall::Op::FileMissing) out.push_back(c.file);
    return out;
}

// Counts paused entries too. An effect that does not loop also stays listed until it is stopped,
// as nothing here models a sound reaching its end.
int RecordingAudioBackend::effectCount(const std::string& file) const {
    return static_cast<int>(
        std::count_if(effects_.begin(), effects_.end(), [&](const Effect& e) { return e.file == file; }));
}

void RecordingAudioBackend::playMusic(const SoundFile& file, bool loop) {
    record(AudioCall::Op::PlayMusic, file.name).loop = loop;
    music_ = {file.name, loop, false};
}

void RecordingAudioBackend::stopMusic() {
    record(AudioCall::Op::StopMusic);
    music_ = {};
}

void RecordingAudioBackend::pauseMusic() {
    record(AudioCall::Op::PauseMusic);
    // Without current music there is nothing to pause, so the flag stays false and only the call
    // is recorded.
    if (!music_.file.empty()) music_.paused = true;
}

void RecordingAudioBackend::resumeMusic() {
    record(AudioCall::Op::ResumeMusic);
    music_.paused = false;
}

void RecordingAudioBackend::setMusicVolume(float volume) {
    record(AudioCall::Op::MusicVolume).volume = volume;
    musicVolume_ = volume;
}

void RecordingAudioBackend::playEffect(EffectId id, const SoundFile& file, bool loop, float pitch, float pan,
                                       float gain) {
    AudioCall& c = record(AudioCall::Op::PlayEffect, file.name, id);
    c.loop = loop, c.pitch = pitch, c.pan = pan, c.gain = gain;
    effects_.push_back({id, file.name, loop, pitch, pan, gain, false});
}

void RecordingAudioBackend::stopEffect(EffectId id) {
    record(AudioCall::Op::StopEffect, {}, id);
    // Removes every entry with this id; an unknown id leaves the list as it was.
    std::erase_if(effects_, [id](const Effect& e) { return e.id == id; });
}

void RecordingAudioBackend::pauseEffect(EffectId id) {
    record(AudioCall::Op::PauseEffect, {}, id);
    if (Effect* e = effect(id)) e->paused = true;
}

void RecordingAudioBackend::resumeEffect(EffectId id) {
    record(AudioCall::Op::ResumeEffect, {}, id);
    if (Effect* e = effect(id)) e->paused = false;
}

void RecordingAudioBackend::stopAllEffects() {
    record(AudioCall::Op::StopAllEffects);
    effects_.clear();
}

void RecordingAudioBackend::pauseAllEffects() {
    record(AudioCall::Op::PauseAllEffects);
    // Marks only the effects listed now; one started later begins unpaused.
    for (Effect& e : effects_) e.paused = true;
}

void RecordingAudioBackend::resumeAllEffects() {
    record(AudioCall::Op::ResumeAllEffects);
    for (Effect& e : effects_) e.paused = false;
}

void RecordingAudioBackend::setEffectsVolume(float volume) {
    record(AudioCall::Op::EffectsVolume).volume = volume;
    effectsVolume_ = volume;
}

void RecordingAudioBackend::preloadMusic(const SoundFile& file) {
    record(AudioCall::Op::PreloadMusic, file.name);
    // Preloading a name twice stores it twice, and one unloadEffect drops all copies of an
    // effect's name.
    preloadedMusic_.push_back(file.name);
}

void RecordingAudioBackend::preloadEffect(const SoundFile& file) {
    record(AudioCall::Op::PreloadEffect, file.name);
    preloadedEffects_.push_back(file.name);
}

void RecordingAudioBackend::unloadEffect(const SoundFile& file) {
    record(AudioCall::Op::UnloadEffect, file.name);
    std::erase(preloadedEffects_, file.name);
}

void RecordingAudioBackend::fileMissing(const std::string& name) { record(AudioCall::Op::FileMissing, name); }

}  // namespace eng
