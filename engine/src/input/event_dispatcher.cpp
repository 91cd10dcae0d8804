/*
 * Keeps the list of registered listeners and sends touches and keys to the live ones in priority
 * order. Each dispatch walks a copied list, so callbacks may add or remove listeners while it
 * runs: removal only clears a flag, and compact() drops the flagged entries once no dispatch is in
 * progress. A touch is offered around when it begins, and the listeners that claim it are stored
 * with it; its moves, end or cancel then go to those claimers alone.
 */
#include "engine/input/event_dispatcher.h"

#include <algorithm>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/input/touch.h"
#include "engine/scene/director.h"
#include "engine/scene/node.h"
#include "engine/scene/scene.h"

namespace eng {
namespace {

// Drawing-order index of every node that has listeners, in the running scene.
void numberNodes(const Node* n, int& counter, std::unordered_map<const Node*, int>& out) {
    // The children must come sorted by local z-order: negative ones are numbered before the node,
    // the others after it. With two childless children at -1 and 0, the first gets 0, the node 1
    // and the second 2. Nodes without listeners are counted too.
    const auto& children = n->getSortedChildren();
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i) numberNodes(children[i], counter, out);
    out[n] = counter++;
    for (; i < children.size(); ++i) numberNodes(children[i], counter, out);
}

}  // namespace

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    ENG_FAIL_IF(!listener || !node, , "add listener with a null %s", listener ? "node" : "listener");
    ENG_FAIL_IF(listener->registered_, , "listener already registered (node '%s'); create a new one",
                node->getName().c_str());
    listener->registered_ = true;
    listener->node_ = node;
    // Kept apart from node_ so that isLive() can tell a listener whose node is gone from a
    // fixed-priority one, which has no node at all.
    listener->hasNode_ = true;
    listener->fixedPriority_ = 0;
    // Registration order breaks ties between listeners of equal priority or on the same node; the
    // earlier one is called first.
    listener->order_ = nextOrder_++;
    node->hasListeners_ = true;
    listeners_.emplace_back(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int priority) {
    ENG_FAIL_IF(!listener, , "add listener: null listener");
    ENG_FAIL_IF(priority == 0, , "fixed priority 0 is reserved for scene-graph listeners");
    ENG_FAIL_IF(listener->registered_, , "listener already registered; create a new one");
    listener->registered_ = true;
    listener->node_ = nullptr;
    listener->hasNode_ = false;
    listener->fixedPriority_ = priority;
    listener->order_ = nextOrder_++;
    listeners_.emplace_back(listener);
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (!listener || !listener->registered_) return;
    // This takes effect at once, even in the middle of a dispatch, because isLive() tests the flag
    // before each callback.
    listener->registered_ = false;
    needsCompact_ = true;
    compact();
}

// Matches by node pointer and, when recursive, repeats the whole pass for each descendant, so the
// cost grows with nodes times listeners.
void EventDispatcher::removeEventListenersForTarget(Node* node, bool recursive) {
    if (!node) return;
    for (Ref<EventListener>& l : listeners_) {
        if (l->registered_ && l->hasNode_ && l->node_.get() == node) {
            l->registered_ = false;
            needsCompact_ = true;
        }
    }
    node->hasListeners_ = false;
    if (recursive) {
        for (const Ref<Node>& c : node->getChildren()) removeEventListenersForTarget(c.get(), true);
    }
    compact();
}

void EventDispatcher::removeAllEventListeners() {
    for (Ref<EventListener>& l : listeners_) l->registered_ = false;
    needsCompact_ = true;
    compact();
}

size_t EventDispatcher::listenerCount() const {
    size_t n = 0;
    for (const Ref<EventListener>& l : listeners_) n += l->registered_ ? 1 : 0;
    return n;
}

void EventDispatcher::compact() {
    // dispatching_ is a depth count, not a flag: a callback may send another event, and the list
    // must stay put until the outermost dispatch has finished and calls this again.
    if (dispatching_ || !needsCompact_) return;
    needsCompact_ = false;
    // Move out first: releasing a listener may run arbitrary destructors.
    std::vector<Ref<EventListener>> dropped;
    std::vector<Ref<EventListener>> kept;
    kept.reserve(listeners_.size());
    for (Ref<EventListener>& l : listeners_) (l->registered_ ? kept : dropped).push_back(std::move(l));
    listeners_.swap(kept);
    for (Ref<EventListener>& l : dropped) l->node_ = nullptr;
}

bool EventDispatcher::isLive(const EventListener* l) const {
    if (!l->registered_ || !l->enabled_) return false;
    if (!l->hasNode_) return true;
    const Node* n = l->node_.get();
    return n && n->isRunning() && !n->isPaused();
}

// The returned references keep a listener alive while its callback runs, even if it removes itself
// there. A listener added during a dispatch is not in the copy and waits for the next event.
std::vector<Ref<EventListener>> EventDispatcher::sortedListeners(EventListener::Type type) const {
    struct Keyed {
        int group;
        int64_t key;
        uint64_t order;
        EventListener* l;
    };
    std::vector<Keyed> keyed;
    std::unordered_map<const Node*, int> drawIndex;
    bool numbered = false;
    for (const Ref<EventListener>& l : listeners_) {
        if (l->type_ != type || !isLive(l.get())) continue;
        if (!l->hasNode_) {
            // Negative priorities form group 0, node-bound listeners group 1 and positive
            // priorities group 2. Priorities -5, -1 and 3 run as -5, -1, the node-bound listeners,
            // then 3.
            keyed.push_back({l->fixedPriority_ < 0 ? 0 : 2, l->fixedPriority_, l->order_, l.get()});
            continue;
        }
        // The tree is walked at most once per call, and not at all when no live listener of this
        // type is bound to a node.
        if (!numbered) {
            numbered = true;
            int counter = 0;
            if (Scene* s = Director::getInstance()->getRunningScene()) numberNodes(s, counter, drawIndex);
        }
        auto it = drawIndex.find(l->node_.get());
        if (it == drawIndex.end()) continue;  // running but not under the running scene
        // Negated so that the node drawn last, on top, comes first: indices 0 and 7 become keys 0
        // and -7, and -7 sorts ahead.
        keyed.push_back({1, -static_cast<int64_t>(it->second), l->order_, l.get()});
    }
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.group != b.group) return a.group < b.group;
        if (a.key != b.key) return a.key < b.key;
        return a.order < b.order;
    });
    std::vector<Ref<EventListener>> out;
    out.reserve(keyed.size());
    for (const Keyed& k : keyed) out.emplace_back(k.l);
    return out;
}

// The result points into touches_, so it is good only until that vector changes.
EventDispatcher::ActiveTouch* EventDispatcher::findTouch(int id) {
    for (ActiveTouch& t : touches_) {
        if (t.touch->getId() == id) return &t;
    }
    return nullptr;
}

void EventDispatcher::dispatchTouchBegan(int id, const Vec2& point) {
    if (findTouch(id)) {
        ENG_WARN("EventDispatcher", "touch %d began while already down; cancelling the old one", id);
        dispatchToClaimers(id, point, Phase::Cancelled);
    }
    ActiveTouch active;
    active.touch = Touch::create(id, point);
    Event event(Event::Type::Touch);
    ++dispatching_;
    for (Ref<EventListener>& base : sortedListeners(EventListener::Type::TouchOneByOne)) {
        if (!isLive(base.get())) continue;  // removed or paused by an earlier callback
        auto* l = static_cast<EventListenerTouchOneByOne*>(base.get());
        if (!l->onTouchBegan) continue;
        event.setCurrentTarget(l->getAssociatedNode());
        const bool claimed = l->onTouchBegan(active.touch.get(), &event);
        if (claimed) {
            // A listener that removed itself hears no more of the touch, but
            // its swallow still holds: a button that closes its own layer
            // must not press what lay under it.
            if (l->registered_) active.claimers.emplace_back(l);
            if (l->isSwallowTouches()) break;
        }
        // One event serves the whole loop, so stopping it ends the offer even if nobody claimed
        // the touch. A claim already recorded stays.
        if (event.isStopped()) break;
    }
    --dispatching_;
    // Stored even without claimers, so that later moves and the end of this touch are not reported
    // as unknown. Until this line findTouch() does not find the new touch.
    touches_.push_back(std::move(active));
    compact();
}

void EventDispatcher::dispatchToClaimers(int id, const Vec2& point, Phase phase) {
    ActiveTouch* found = findTouch(id);
    if (!found) {
        ENG_WARN("EventDispatcher", "touch %d %s but it is not down; ignored", id,
                 phase == Phase::Moved ? "moved" : phase == Phase::Ended ? "ended" : "cancelled");
        return;
    }
    // Both are copied because the erase below, or a callback that starts or ends a touch, would
    // leave `found` dangling.
    Ref<Touch> touch = found->touch;
    std::vector<Ref<EventListenerTouchOneByOne>> claimers = found->claimers;
    if (phase != Phase::Moved) {
        // Forget it before the callbacks, which may start new touches.
        touches_.erase(touches_.begin() + (found - touches_.data()));
    }
    touch->moveTo(point);
    Event event(Event::Type::Touch);
    ++dispatching_;
    for (Ref<EventListenerTouchOneByOne>& l : claimers) {
        // A claimer that is paused misses this call but stays in the stored list, so it hears
        // later moves once it runs again.
        if (!isLive(l.get())) continue;
        event.setCurrentTarget(l->getAssociatedNode());
        switch (phase) {
            case Phase::Moved:
                if (l->onTouchMoved) l->onTouchMoved(touch.get(), &event);
                break;
            case Phase::Ended:
                if (l->onTouchEnded) l->onTouchEnded(touch.get(), &event);
                break;
            case Phase::Cancelled:
                if (l->onTouchCancelled) l->onTouchCancelled(touch.get(), &event);
                break;
        }
        if (event.isStopped()) break;
    }
    --dispatching_;
    compact();
}

void EventDispatcher::dispatchTouchMoved(int id, const Vec2& point) { dispatchToClaimers(id, point, Phase::Moved); }
void EventDispatcher::dispatchTouchEnded(int id, const Vec2& point) { dispatchToClaimers(id, point, Phase::Ended); }
void EventDispatcher::dispatchTouchCancelled(int id, const Vec2& point) {
    dispatchToClaimers(id, point, Phase::Cancelled);
}

void EventDispatcher::cancelAllTouches() {
    // Each pass erases the front touch before its callbacks run, so the loop advances; touches
    // begun by those callbacks are cancelled as well.
    while (!touches_.empty()) {
        const ActiveTouch& t = touches_.front();
        dispatchToClaimers(t.touch->getId(), t.touch->getLocation(), Phase::Cancelled);
    }
}

void EventDispatcher::dispatchKey(KeyCode code, bool pressed) {
    Event event(Event::Type::Keyboard);
    ++dispatching_;
    // Keys have no claiming step: a press or a release goes down the whole sorted list until a
    // callback stops the event.
    for (Ref<EventListener>& base : sortedListeners(EventListener::Type::Keyboard)) {
        if (!isLive(base.get())) continue;
        auto* l = static_cast<EventListenerKeyboard*>(base.get());
        event.setCurrentTarget(l->getAssociatedNode());
        auto& callback = pressed ? l->onKeyPressed : l->onKeyReleased;
        if (callback) callback(code, &event);
        if (event.isStopped()) break;
    }
    --dispatching_;
    compact();
}

}  // namespace eng
