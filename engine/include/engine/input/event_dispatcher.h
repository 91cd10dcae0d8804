// Delivers touches and keys to listeners.
//
// Order: listeners with a negative fixed priority (lowest first), then the
// scene-graph listeners front-most node first (the reverse of the drawing
// order; two listeners on one node in registration order), then positive
// fixed priorities. A scene-graph listener is skipped while its node is not
// running (not in the running scene) or is paused.
//
// Touches: began goes down that order until a swallowing listener claims it;
// moved / ended / cancelled go only to the listeners that claimed it, in the
// same order. Keys go to every keyboard listener.
//
// Adding or removing listeners, and removing or deleting nodes, from inside a
// callback is safe: a dispatch walks the listeners present when it began
// (holding refs) and skips any removed meanwhile.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/ref.h"
#include "engine/input/event_listener.h"
#include "engine/input/key_code.h"
#include "engine/input/touch.h"

namespace eng {

class Node;

class EventDispatcher {
public:
    // Registers `listener` for `node`. Fails (warning) on null arguments or a
    // listener that is already registered. The dispatcher retains it.
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // priority must not be 0 (warning).
    void addEventListenerWithFixedPriority(EventListener* listener, int priority);
    void removeEventListener(EventListener* listener);
    // Every listener of `node` (and of its subtree when `recursive`).
    void removeEventListenersForTarget(Node* node, bool recursive = false);
    void removeAllEventListeners();
    size_t listenerCount() const;

    // Host entry points. `point` is in world points. A began for an id that
    // is already down cancels the old touch first; moves and ends of an
    // unknown id are ignored with a warning.
    void dispatchTouchBegan(int id, const Vec2& point);
    void dispatchTouchMoved(int id, const Vec2& point);
    void dispatchTouchEnded(int id, const Vec2& point);
    void dispatchTouchCancelled(int id, const Vec2& point);
    void dispatchKey(KeyCode code, bool pressed);

    // Cancels every touch that is down (the claimers hear onTouchCancelled).
    void cancelAllTouches();
    size_t activeTouchCount() const { return touches_.size(); }

private:
    struct ActiveTouch {
        Ref<Touch> touch;
        std::vector<Ref<EventListenerTouchOneByOne>> claimers;
    };
    enum class Phase { Moved, Ended, Cancelled };

    std::vector<Ref<EventListener>> sortedListeners(EventListener::Type type) const;
    bool isLive(const EventListener* l) const;
    void dispatchToClaimers(int id, const Vec2& point, Phase phase);
    ActiveTouch* findTouch(int id);
    void compact();

    std::vector<Ref<EventListener>> listeners_;
    std::vector<ActiveTouch> touches_;
    uint64_t nextOrder_ = 1;
    int dispatching_ = 0;
    bool needsCompact_ = false;
};

}  // namespace eng
