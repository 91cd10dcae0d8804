// Listeners: a set of callbacks registered with the EventDispatcher.
#pragma once

#include <functional>

#include "engine/core/ref.h"
#include "engine/input/event.h"
#include "engine/input/key_code.h"
#include "engine/scene/node.h"

namespace eng {

class Node;
class Touch;

class EventListener : public RefCounted {
public:
    enum class Type { TouchOneByOne, Keyboard };
    Type getType() const { return type_; }

    // A disabled listener is skipped.
    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }
    // Registered and not removed.
    bool isRegistered() const { return registered_; }
    // The node given at registration (null for fixed priority or once it died).
    Node* getAssociatedNode() const { return node_.get(); }
    int getFixedPriority() const { return fixedPriority_; }

protected:
    explicit EventListener(Type type) : type_(type) {}

private:
    friend class EventDispatcher;
    Type type_;
    bool enabled_ = true;
    bool registered_ = false;
    WeakRef<Node> node_;
    bool hasNode_ = false;
    int fixedPriority_ = 0;
    uint64_t order_ = 0;  // registration order, breaks ties
};

// Touches one at a time. onTouchBegan returns true to claim the touch; only
// claimers hear its moves and its end. A swallowing listener that claims
// keeps the touch from every listener after it.
class EventListenerTouchOneByOne : public EventListener {
public:
    static EventListenerTouchOneByOne* create();

    std::function<bool(Touch*, Event*)> onTouchBegan;
    std::function<void(Touch*, Event*)> onTouchMoved;
    std::function<void(Touch*, Event*)> onTouchEnded;
    std::function<void(Touch*, Event*)> onTouchCancelled;

    void setSwallowTouches(bool on) { swallow_ = on; }
    bool isSwallowTouches() const { return swallow_; }

private:
    EventListenerTouchOneByOne() : EventListener(Type::TouchOneByOne) {}
    bool swallow_ = false;
};

class EventListenerKeyboard : public EventListener {
public:
    static EventListenerKeyboard* create();

    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;

private:
    EventListenerKeyboard() : EventListener(Type::Keyboard) {}
};

}  // namespace eng
