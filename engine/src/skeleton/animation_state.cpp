/*
 * Plays skeleton animations on numbered tracks and blends from one to the next. Each track has a
 * current entry, a queue linked through next_ and a chain of fading entries linked through
 * mixingFrom_. update moves every track from one event to the next and queues Start, Complete and
 * End, which drainEvents hands to the listeners in order. apply then poses a skeleton from the
 * times that update left behind. Listeners may change tracks while they are called, so the code
 * holds references and reads the track state again after each delivery.
 */
#include "engine/skeleton/animation_state.h"

#include <cmath>
#include <limits>

#include "engine/core/asset_misses.h"
#include "engine/core/log.h"
#include "engine/skeleton/skeleton.h"

namespace eng {
namespace {

// Compares later than every finite track time, so an event that will not come needs no special
// case.
constexpr float kNever = std::numeric_limits<float>::infinity();
// Tracks above this are almost certainly a bug (the game uses 0 and 1).
constexpr int kMaxTracks = 64;
// Events one track may raise in one update before it is cut short: guards
// against zero-length loops and listeners that restart an animation forever.
constexpr int kMaxStepsPerUpdate = 1000;
// Mixes nested deeper than this drop their oldest entry.
constexpr int kMaxMixDepth = 3;

// Lives as long as the program, so getCurrentAnimationName can return a reference for a track
// without an entry.
const std::string kNoName;

}  // namespace

// Maps track time to a place in the animation. With duration 2 and track time 5, a loop is at 1
// and a single run stays at 2. Negative time, used for a start delay, shows the first frame.
float TrackEntry::getAnimationTime() const {
    const float duration = animation_->getDuration();
    if (trackTime_ <= 0 || duration <= 0) return 0;
    if (loop_) return std::fmod(trackTime_, duration);
    return trackTime_ < duration ? trackTime_ : duration;
}

void TrackEntry::setMixDuration(float seconds) {
    mixDuration_ = seconds < 0 ? 0 : seconds;
    // Tells makeCurrent to keep this value, even 0, instead of looking one up in the mix table.
    mixDurationSet_ = true;
}

AnimationState* AnimationState::create(SkeletonData* data) {
    auto* state = new AnimationState();
    state->data_ = data;
    state->autorelease();
    return state;
}

const SkeletonAnimation* AnimationState::findAnimation(const std::string& name) const {
    const SkeletonAnimation* a = data_->findAnimation(name);
    // The miss is reported here, so callers only need to handle the null.
    if (!a) reportMissingAsset(AssetKind::Animation, name, data_->getName());
    return a;
}

// Grows the list on demand. The returned pointer is good only until tracks_ grows again, so it
// must not be used after listeners have run.
AnimationState::Track* AnimationState::ensureTrack(int track) {
    ENG_FAIL_IF(track < 0 || track >= kMaxTracks, nullptr, "track %d of skeleton \"%s\" is out of range 0..%d", track,
                data_->getName().c_str(), kMaxTracks - 1);
    if (static_cast<size_t>(track) >= tracks_.size()) tracks_.resize(static_cast<size_t>(track) + 1);
    return &tracks_[static_cast<size_t>(track)];
}

TrackEntry* AnimationState::newEntry(int track, const SkeletonAnimation* animation, bool loop) {
    auto* e = new TrackEntry();
    e->animation_ = animation;
    e->trackIndex_ = track;
    e->loop_ = loop;
    e->autorelease();
    return e;
}

// Works out when the queued entry starts, in the track time of the one before it. A loop finishes
// its round first: with duration 2, one completion, track time 2.5 and delay 0.5, the start is
// max(4, 2.5) + 0.5 = 4.5. A single run that ended long ago counts from its present time.
void AnimationState::linkStart(const TrackEntry& previous, TrackEntry& next) const {
    const float duration = previous.animation_->getDuration();
    float end = duration;
    if (previous.loop_ && duration > 0) end = duration * static_cast<float>(previous.completions_ + 1);
    next.startAt_ = std::max(end, previous.trackTime_) + next.delay_;
}

// Puts an entry on the track and sets up its fade from the previous one. End is only queued here;
// callers drain once the track is consistent, so listeners see the new entry in place. The caller
// must hold previous, since the assignment to current may release it.
void AnimationState::makeCurrent(size_t track, TrackEntry* entry, TrackEntry* previous) {
    Ref<TrackEntry> keep(entry);
    if (previous && previous->started_) queueEvent(previous, EventType::End);
    // An entry replaced before it played is skipped: mix from what it mixed from.
    while (previous && !previous->started_) previous = previous->mixingFrom_.get();
    entry->mixingFrom_ = nullptr;
    entry->mixTime_ = 0;
    if (previous) {
        if (!entry->mixDurationSet_) entry->mixDuration_ = getMix(previous->getAnimationName(), entry->getAnimationName());
        if (entry->mixDuration_ > 0) {
            entry->mixingFrom_ = previous;
            TrackEntry* e = entry;
            // With a limit of 3 the loop stops two links down, so the new entry keeps two older
            // ones and whatever they were fading from is dropped.
            for (int depth = 1; e && depth < kMaxMixDepth; ++depth) e = e->mixingFrom_.get();
            if (e) e->mixingFrom_ = nullptr;
        }
    }
    tracks_[track].current = entry;
    // A start time depends on the entry before it, so it can be set only now that this one is
    // current.
    if (entry->next_) linkStart(*entry, *entry->next_);
}

// Replaces the current entry at once. An unknown name or a bad track returns null and leaves the
// playing animation alone. Start is raised by a later pass of updateTrack, which leaves the caller
// time to attach listeners to the returned entry.
TrackEntry* AnimationState::setAnimation(int track, const std::string& name, bool loop) {
    const SkeletonAnimation* animation = findAnimation(name);
    if (!animation) return nullptr;
    Track* t = ensureTrack(track);
    if (!t) return nullptr;
    Ref<TrackEntry> previous = t->current;
    if (previous) previous->next_ = nullptr;  // the queue is dropped unplayed
    TrackEntry* entry = newEntry(track, animation, loop);
    makeCurrent(static_cast<size_t>(track), entry, previous.get());
    drainEvents();
    return entry;
}

TrackEntry* AnimationState::addAnimation(int track, const std::string& name, bool loop, float delay) {
    const SkeletonAnimation* animation = findAnimation(name);
    if (!animation) return nullptr;
    Track* t = ensureTrack(track);
    if (!t) return nullptr;
    TrackEntry* entry = newEntry(track, animation, loop);
    entry->delay_ = delay > 0 ? delay : 0;
    TrackEntry* last = t->current.get();
    if (!last) {
        makeCurrent(static_cast<size_t>(track), entry, nullptr);
        // An empty track has nothing to wait for, so the delay becomes negative track time that
        // counts up to 0.
        entry->trackTime_ = -entry->delay_;
        drainEvents();
        return entry;
    }
    while (last->next_) last = last->next_.get();
    last->next_ = entry;
    // Entries further back get their start time when makeCurrent promotes the one before them.
    if (last == t->current.get()) linkStart(*last, *entry);
    return entry;
}

void AnimationState::clearTrack(int track) {
    if (track < 0 || static_cast<size_t>(track) >= tracks_.size()) return;
    Ref<TrackEntry> current = std::move(tracks_[static_cast<size_t>(track)].current);
    if (!current) return;
    current->next_ = nullptr;
    current->mixingFrom_ = nullptr;
    // Start and End stay paired: an entry that never started raises no End. Entries still fading
    // out raised theirs when they were replaced.
    if (current->started_) queueEvent(current.get(), EventType::End);
    drainEvents();
}

void AnimationState::clearTracks() {
    // The size is read on every round because listeners may add tracks.
    for (size_t i = 0; i < tracks_.size(); ++i) clearTrack(static_cast<int>(i));
}

TrackEntry* AnimationState::getCurrent(int track) const {
    if (track < 0 || static_cast<size_t>(track) >= tracks_.size()) return nullptr;
    return tracks_[static_cast<size_t>(track)].current.get();
}

const std::string& AnimationState::getCurrentAnimationName(int track) const {
    TrackEntry* e = getCurrent(track);
    return e ? e->getAnimationName() : kNoName;
}

float AnimationState::getAnimationDuration(const std::string& name) const {
    const SkeletonAnimation* a = findAnimation(name);
    return a ? a->getDuration() : 0.0f;
}

void AnimationState::setMix(const std::string& from, const std::string& to, float seconds) {
    const SkeletonAnimation* a = findAnimation(from);
    const SkeletonAnimation* b = findAnimation(to);
    if (!a || !b) return;
    // Holds for this direction only; the way back needs its own call.
    mixes_[{a, b}] = seconds < 0 ? 0 : seconds;
}

float AnimationState::getMix(const std::string& from, const std::string& to) const {
    // Looks names up without reporting misses. setMix stores no pair with an unknown animation, so
    // such names fall back to the default.
    auto it = mixes_.find({data_->findAnimation(from), data_->findAnimation(to)});
    return it == mixes_.end() ? defaultMix_ : it->second;
}

// Moves the entry and the chain it fades from. Each entry advances at its own time scale, while
// the fade runs at the new entry's: with scale 2, a mix of 0.4 takes 0.2 s. A finished fade drops
// the old chain.
void AnimationState::advance(TrackEntry& entry, float dt) {
    const float local = dt * entry.timeScale_;
    entry.trackTime_ += local;
    if (!entry.mixingFrom_) return;
    advance(*entry.mixingFrom_, dt);
    entry.mixTime_ += local;
    if (entry.mixTime_ >= entry.mixDuration_) entry.mixingFrom_ = nullptr;
}

void AnimationState::updateTrack(size_t track, float dt) {
    float remaining = dt;
    for (int step = 0; step < kMaxStepsPerUpdate; ++step) {
        // Re-read every time: listeners may replace the entry or add tracks.
        TrackEntry* current = track < tracks_.size() ? tracks_[track].current.get() : nullptr;
        if (!current) return;
        Ref<TrackEntry> keep(current);
        if (!current->started_) {
            current->started_ = true;
            queueEvent(current, EventType::Start);
            drainEvents();
            continue;
        }
        const float duration = current->animation_->getDuration();
        float loopEnd = kNever;
        // A single run completes once; after that only a queued entry can produce another event.
        if (current->loop_ || current->completions_ == 0) {
            if (duration > 0) loopEnd = duration * static_cast<float>(current->completions_ + 1);
            else if (current->completions_ == 0) loopEnd = 0;  // a zero-length animation completes once
        }
        const float startNext = current->next_ ? current->next_->startAt_ : kNever;
        // When both fall on the same time, Complete goes out before the next entry takes over.
        if (loopEnd <= current->trackTime_ && loopEnd <= startNext) {
            ++current->completions_;
            queueEvent(current, EventType::Complete);
            drainEvents();
            continue;
        }
        if (startNext <= current->trackTime_) {
            // next_ held the queued entry, so this reference must exist before the link is cut.
            Ref<TrackEntry> next = current->next_;
            current->next_ = nullptr;
            makeCurrent(track, next.get(), current);
            drainEvents();
            continue;
        }
        // Tested after the event checks, so an event that falls exactly at the end of the step
        // still goes out in this update.
        if (remaining <= 0) return;
        const float event = std::min(loopEnd, startNext);
        const float scale = current->timeScale_;
        // Converts track time to real time: an event 1.0 ahead at scale 0.5 is 2 s away. A scale
        // of 0 or less does not get there.
        const float toEvent = (scale > 0 && event != kNever) ? (event - current->trackTime_) / scale : kNever;
        if (toEvent > remaining) {
            advance(*current, remaining);
            return;
        }
        advance(*current, toEvent);
        current->trackTime_ = event;  // exact, so the event checks above hold
        remaining -= toEvent;
    }
    if (!warnedRunaway_) {
        warnedRunaway_ = true;
        ENG_WARN("skeleton", "skeleton \"%s\" track %zu raised over %d events in one step; the rest was skipped",
                 data_->getName().c_str(), track, kMaxStepsPerUpdate);
    }
}

void AnimationState::update(float dt) {
    ENG_FAIL_IF(updating_, , "skeleton \"%s\": update called from inside its own update", data_->getName().c_str());
    if (!(dt > 0)) dt = 0;  // also NaN
    // A listener may release the last outside reference to this state during the loop.
    Ref<AnimationState> keep(this);
    updating_ = true;
    for (size_t i = 0; i < tracks_.size(); ++i) updateTrack(i, dt * timeScale_);
    updating_ = false;
}

// Delivers in the order of queueing. A call made from inside a listener returns at once, so an
// event raised there follows those already waiting instead of cutting in.
void AnimationState::drainEvents() {
    if (draining_) return;  // the outer drain delivers what was queued
    Ref<AnimationState> keep(this);
    draining_ = true;
    for (size_t i = 0; i < events_.size(); ++i) {
        Event ev = events_[i];  // copy: listeners may grow the list
        // Copied before the call, since a listener may replace or clear itself.
        TrackEntryListener own, shared;
        switch (ev.type) {
            case EventType::Start: own = ev.entry->onStart_, shared = onStart_; break;
            case EventType::Complete: own = ev.entry->onComplete_, shared = onComplete_; break;
            case EventType::End: own = ev.entry->onEnd_, shared = onEnd_; break;
        }
        if (own) own(ev.entry.get());
        if (shared) shared(ev.entry.get());
    }
    events_.clear();
    draining_ = false;
}

void AnimationState::applyEntry(Skeleton& skeleton, const TrackEntry& entry) const {
    const TrackEntry* from = entry.mixingFrom_.get();
    if (!from) {
        entry.animation_->apply(skeleton, entry.getAnimationTime(), 1.0f);
        return;
    }
    // Recursion poses the oldest entry of the chain first, so each newer one blends over the
    // result.
    applyEntry(skeleton, *from);
    // Share of the new animation: 0.1 s into a mix of 0.4 s gives 0.25.
    const float alpha = entry.mixDuration_ > 0 ? std::min(1.0f, entry.mixTime_ / entry.mixDuration_) : 1.0f;
    from->animation_->applyMixOut(skeleton, alpha, entry.animation_);
    entry.animation_->apply(skeleton, entry.getAnimationTime(), alpha);
}

// Starts from the setup pose so that nothing carries over from the last frame, then applies the
// tracks in rising order, higher ones over lower ones. Track times do not change here.
void AnimationState::apply(Skeleton& skeleton) const {
    skeleton.setBonesToSetupPose();
    for (const Track& t : tracks_)
        if (t.current) applyEntry(skeleton, *t.current);
}

}  // namespace eng
