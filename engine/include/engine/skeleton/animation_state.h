// Plays animations of one skeleton on tracks: the current animation, the
// queue after it, mixes between them, time scales and listeners.
//
// Timing contract:
//  - Time is cut at every event, so a step that crosses two loop ends fires
//    two completions, and a queued animation starts exactly when the entry
//    before it completes (plus its delay); the rest of the step plays it.
//  - A queued entry waits for the entry before it: a non-looping one at its
//    end, a looping one at the end of the loop in progress (a loop that has
//    just completed - inside its complete listener - counts as done, so the
//    next loop end). If that moment has already passed, from now. The delay
//    counts in the previous entry's time (its time scale applies).
//  - Events: start (the entry plays its first step; fires on the update after
//    setAnimation, so listeners installed right after it see it), complete
//    (each time a loop ends; once for a non-looping entry) and end (the entry
//    was replaced, followed by the next or cleared; entries discarded before
//    they started fire nothing).
//  - Listeners may call setAnimation / addAnimation / clearTrack from inside
//    any callback; events raised meanwhile are delivered after the current
//    one, in order. A change made inside a completion takes effect at the
//    completion's moment.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/ref.h"
#include "engine/skeleton/skeleton_animation.h"
#include "engine/skeleton/skeleton_data.h"

namespace eng {

class Skeleton;
class TrackEntry;

using TrackEntryListener = std::function<void(TrackEntry* entry)>;

class TrackEntry : public RefCounted {
public:
    const SkeletonAnimation& getAnimation() const { return *animation_; }
    const std::string& getAnimationName() const { return animation_->getName(); }
    int getTrackIndex() const { return trackIndex_; }
    bool getLoop() const { return loop_; }
    void setLoop(bool loop) { loop_ = loop; }
    float getDelay() const { return delay_; }

    // Seconds this entry has played, in its own time (time scale applied);
    // negative while a delayed first animation waits on an empty track.
    float getTrackTime() const { return trackTime_; }
    // Time within the animation: wrapped for a loop, held at the end otherwise.
    float getAnimationTime() const;
    // Loop ends reached so far (at most 1 for a non-looping entry).
    int getCompletedLoops() const { return completions_; }
    bool isComplete() const { return completions_ > 0; }

    float getTimeScale() const { return timeScale_; }
    void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    // Seconds over which this entry fades in over the previous one. Taken
    // from the state's mixes when it becomes current, unless set before.
    float getMixDuration() const { return mixDuration_; }
    void setMixDuration(float seconds);
    float getMixTime() const { return mixTime_; }
    // The entry this one is still mixing from, or null.
    TrackEntry* getMixingFrom() const { return mixingFrom_.get(); }
    // The entry queued after this one, or null.
    TrackEntry* getNext() const { return next_.get(); }

    void setStartListener(TrackEntryListener l) { onStart_ = std::move(l); }
    void setCompleteListener(TrackEntryListener l) { onComplete_ = std::move(l); }
    void setEndListener(TrackEntryListener l) { onEnd_ = std::move(l); }

private:
    friend class AnimationState;
    TrackEntry() = default;

    const SkeletonAnimation* animation_ = nullptr;
    int trackIndex_ = 0;
    bool loop_ = false;
    bool started_ = false;
    bool mixDurationSet_ = false;
    float delay_ = 0;
    float startAt_ = 0;  // previous entry's track time at which this one starts
    float trackTime_ = 0;
    float timeScale_ = 1;
    float mixDuration_ = 0, mixTime_ = 0;
    int completions_ = 0;
    Ref<TrackEntry> mixingFrom_;
    Ref<TrackEntry> next_;
    TrackEntryListener onStart_, onComplete_, onEnd_;
};

class AnimationState : public RefCounted {
public:
    // A state for skeletons of `data`. Autoreleased.
    static AnimationState* create(SkeletonData* data);

    // Plays `name` on `track` now, dropping what was queued there; the
    // current entry (if any) mixes out. Returns the entry (owned by the
    // state: do not keep it past its end event), or null when the animation
    // is unknown: the miss is reported and nothing changes.
    TrackEntry* setAnimation(int track, const std::string& name, bool loop);
    // Queues `name` after the last entry of `track` (see the timing contract);
    // on an empty track it plays at once after `delay` seconds (first frame
    // held meanwhile). Negative delays count as 0. Null when unknown.
    TrackEntry* addAnimation(int track, const std::string& name, bool loop, float delay);
    // Ends the track's current entry and drops its queue and mixes.
    void clearTrack(int track);
    void clearTracks();

    // The entry playing on `track`, or null.
    TrackEntry* getCurrent(int track) const;
    // Name of the animation playing on `track`; "" when none.
    const std::string& getCurrentAnimationName(int track) const;
    // Duration in seconds of animation `name`; 0 (and a reported miss) when
    // unknown.
    float getAnimationDuration(const std::string& name) const;

    // Mix durations (seconds) between ordered pairs; others use the default.
    // Unknown names are reported and ignored.
    void setMix(const std::string& from, const std::string& to, float seconds);
    float getMix(const std::string& from, const std::string& to) const;
    void setDefaultMix(float seconds) { defaultMix_ = seconds < 0 ? 0 : seconds; }
    float getDefaultMix() const { return defaultMix_; }

    // Multiplies every track's step.
    void setTimeScale(float s) { timeScale_ = s < 0 ? 0 : s; }
    float getTimeScale() const { return timeScale_; }

    // Called for every entry's events after the entry's own listener.
    void setStartListener(TrackEntryListener l) { onStart_ = std::move(l); }
    void setCompleteListener(TrackEntryListener l) { onComplete_ = std::move(l); }
    void setEndListener(TrackEntryListener l) { onEnd_ = std::move(l); }

    // Advances every track by dt seconds (times the time scale), firing
    // events on the way. Not re-entrant: a call from a listener is ignored.
    void update(float dt);
    // Poses `skeleton`: bones from the setup pose plus every track's entry
    // (mixes blended); slots keep colours and attachments nobody keys.
    void apply(Skeleton& skeleton) const;

    SkeletonData& getData() const { return *data_; }

private:
    enum class EventType { Start, Complete, End };
    struct Event {
        Ref<TrackEntry> entry;
        EventType type;
    };
    struct Track {
        Ref<TrackEntry> current;
    };

    AnimationState() = default;
    const SkeletonAnimation* findAnimation(const std::string& name) const;
    Track* ensureTrack(int track);
    TrackEntry* newEntry(int track, const SkeletonAnimation* animation, bool loop);
    void makeCurrent(size_t track, TrackEntry* entry, TrackEntry* previous);
    void linkStart(const TrackEntry& previous, TrackEntry& next) const;
    void updateTrack(size_t track, float dt);
    void advance(TrackEntry& entry, float dt);
    void applyEntry(Skeleton& skeleton, const TrackEntry& entry) const;
    void queueEvent(TrackEntry* entry, EventType type) { events_.push_back({Ref<TrackEntry>(entry), type}); }
    void drainEvents();

    Ref<SkeletonData> data_;
    std::vector<Track> tracks_;
    std::map<std::pair<const SkeletonAnimation*, const SkeletonAnimation*>, float> mixes_;
    float defaultMix_ = 0;
    float timeScale_ = 1;
    std::vector<Event> events_;
    bool draining_ = false;
    bool updating_ = false;
    bool warnedRunaway_ = false;
    TrackEntryListener onStart_, onComplete_, onEnd_;
};

}  // namespace eng
