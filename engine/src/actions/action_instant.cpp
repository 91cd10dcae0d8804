/*
 * One-shot actions whose update() applies the whole effect and ignores the time it is given. Each
 * looks up its target only at that moment and does nothing to the node if the target is gone.
 * reverse() gives the opposite action where there is one, the same action for toggles and
 * callbacks, and nullptr with a warning for Place and RemoveSelf.
 */
#include "engine/actions/action_instant.h"

#include "action_util.h"
#include "engine/core/log.h"
#include "engine/scene/node.h"

namespace eng {

using detail::autoreleased;

Show* Show::create() { return autoreleased(new Show()); }
void Show::update(float) {
    if (Node* n = getTarget()) n->setVisible(true);
}
Show* Show::clone() const { return create(); }
ActionInstant* Show::reverse() const { return Hide::create(); }

Hide* Hide::create() { return autoreleased(new Hide()); }
void Hide::update(float) {
    if (Node* n = getTarget()) n->setVisible(false);
}
Hide* Hide::clone() const { return create(); }
ActionInstant* Hide::reverse() const { return Show::create(); }

ToggleVisibility* ToggleVisibility::create() { return autoreleased(new ToggleVisibility()); }
void ToggleVisibility::update(float) {
    // Reads the state when run, not when created; a second update() would undo the first.
    if (Node* n = getTarget()) n->setVisible(!n->isVisible());
}
ToggleVisibility* ToggleVisibility::clone() const { return create(); }
ToggleVisibility* ToggleVisibility::reverse() const { return create(); }

Place* Place::create(const Vec2& position) {
    auto* a = new Place();
    a->position_ = position;
    return autoreleased(a);
}
void Place::update(float) {
    if (Node* n = getTarget()) n->setPosition(position_);
}
Place* Place::clone() const { return create(position_); }
Place* Place::reverse() const {
    // The former position is never recorded, so there is nothing to go back to; callers must
    // handle nullptr.
    ENG_WARN("Action", "Place has no reverse");
    return nullptr;
}

CallFunc* CallFunc::create(std::function<void()> func) {
    auto* a = new CallFunc();
    a->func_ = std::move(func);
    return autoreleased(a);
}
void CallFunc::update(float) {
    // Calling an empty std::function would throw.
    if (func_) func_();
}
// The clone gets its own copy of the callable, but whatever it captured by pointer or reference
// stays shared.
CallFunc* CallFunc::clone() const { return create(func_); }
CallFunc* CallFunc::reverse() const { return clone(); }

CallFuncN* CallFuncN::create(std::function<void(Node*)> func) {
    auto* a = new CallFuncN();
    a->func_ = std::move(func);
    return autoreleased(a);
}
void CallFuncN::update(float) {
    Node* n = getTarget();
    if (n && func_) func_(n);
}
CallFuncN* CallFuncN::clone() const { return create(func_); }
CallFuncN* CallFuncN::reverse() const { return clone(); }

RemoveSelf* RemoveSelf::create(bool cleanup) {
    auto* a = new RemoveSelf();
    a->cleanup_ = cleanup;
    return autoreleased(a);
}
void RemoveSelf::update(float) {
    // This runs inside the node's own action step; ActionManager::update holds a Ref to the node,
    // so it outlives its removal.
    if (Node* n = getTarget()) n->removeFromParent(cleanup_);
}
RemoveSelf* RemoveSelf::clone() const { return create(cleanup_); }
RemoveSelf* RemoveSelf::reverse() const {
    ENG_WARN("Action", "RemoveSelf has no reverse");
    return nullptr;
}

}  // namespace eng
