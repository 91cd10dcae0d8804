/*
 * Implements the scene tree: each node owns its children by reference and points back to its
 * parent without owning it. Transforms are computed on demand from the node's own fields, whereas
 * displayed opacity and colour are stored and pushed down the tree when something changes.
 * Entering and leaving the stage also travels down the tree, and it walks snapshots of the child
 * list because callbacks may add or remove nodes. Actions, schedules and listeners live in
 * managers reached through the Director, so cleanup and the destructor must withdraw the node from
 * them. Drawing walks a sorted copy of the children that is rebuilt only when marked dirty.
 */
#include "engine/scene/node.h"

#include <algorithm>
#include <cmath>
#include <deque>

#include "engine/actions/action.h"
#include "engine/actions/action_manager.h"
#include "engine/core/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/scheduler/scheduler.h"

namespace eng {
namespace {

// Global so that a re-ordered child goes behind every sibling of equal z,
// wherever it came from.
uint64_t gArrivalCounter = 0;

ActionManager* actionManager() { return Director::getInstance()->getActionManager(); }
Scheduler* scheduler() { return Director::getInstance()->getScheduler(); }

}  // namespace

Node::Node() = default;

Node* Node::create() {
    Node* n = new Node();
    if (!n->init()) {
        // Not handed to the autorelease pool yet, so a node whose init failed is deleted directly.
        delete n;
        return nullptr;
    }
    n->autorelease();
    return n;
}

// The managers refer to this node by pointer, so it withdraws from them before its memory goes.
// Children may outlive it through other references, hence their parent_ is cleared too.
Node::~Node() {
    Director* d = Director::getInstance();
    if (actionListIndex_ >= 0 || !actions_.empty()) d->getActionManager()->forgetTarget(this);
    d->getScheduler()->unscheduleAllForTarget(this);
    if (hasListeners_) d->getEventDispatcher()->removeEventListenersForTarget(this);
    for (Ref<Node>& c : children_) c->parent_ = nullptr;
}

// ---- transform ---------------------------------------------------------

void Node::setPosition(const Vec2& p) { position_ = p; }
void Node::setAnchorPoint(const Vec2& anchor) { anchor_ = anchor; }
void Node::setContentSize(const Size& size) { contentSize_ = size; }
void Node::setScale(float s) { scaleX_ = s; scaleY_ = s; }
void Node::setScale(float sx, float sy) { setScaleX(sx); setScaleY(sy); }
void Node::setScaleX(float s) { scaleX_ = s; }
void Node::setScaleY(float s) { scaleY_ = s; }
void Node::setRotation(float degrees) { rotation_ = degrees; }
void Node::setSkewX(float degrees) { skewX_ = degrees; }
void Node::setSkewY(float degrees) { skewY_ = degrees; }

// Builds the matrix for x' = a x + c y + tx, y' = b x + d y + ty, applying scale first, then skew,
// rotation and translation. With scale 1, no skew and a rotation of 90, a = 0, b = -1, c = 1 and d
// = 0, so the point (1, 0) turns to (0, -1), which is clockwise with y up.
Affine Node::getNodeToParentTransform() const {
    // parent <- translate(position) * rotate(clockwise) * skew * scale <- translate(-anchor)
    const Vec2 ap = getAnchorPointInPoints();
    Affine m;
    float a = scaleX_, b = 0, c = 0, d = scaleY_;
    if (skewX_ != 0 || skewY_ != 0) {
        // skew * scale: x' = x + tan(skewX) y, y' = tan(skewY) x + y
        const float tx = std::tan(degreesToRadians(skewX_));
        const float ty = std::tan(degreesToRadians(skewY_));
        b = ty * scaleX_;
        c = tx * scaleY_;
    }
    if (rotation_ != 0) {
        const float r = degreesToRadians(rotation_);
        const float cs = std::cos(r), sn = std::sin(r);
        // clockwise on screen with y up: [cs sn; -sn cs]
        const float na = cs * a + sn * b, nb = -sn * a + cs * b;
        const float nc = cs * c + sn * d, nd = -sn * c + cs * d;
        a = na; b = nb; c = nc; d = nd;
    }
    m.a = a; m.b = b; m.c = c; m.d = d;
    Vec2 origin = position_;
    // Adding the anchor offset here cancels the subtraction below for an unscaled, unrotated node,
    // so position_ then marks the node's own origin. The anchor still serves as the pivot.
    if (ignoreAnchorForPosition_) origin += ap;
    m.tx = origin.x - (a * ap.x + c * ap.y);
    m.ty = origin.y - (b * ap.x + d * ap.y);
    return m;
}

Affine Node::getNodeToWorldTransform() const {
    Affine t = getNodeToParentTransform();
    // Each ancestor is multiplied on the left, so a point passes through the nearest parent first
    // and the root last.
    for (const Node* p = parent_; p; p = p->parent_) t = p->getNodeToParentTransform() * t;
    return t;
}

Affine Node::getWorldToNodeTransform() const { return getNodeToWorldTransform().inverted(); }
Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const { return getWorldToNodeTransform().apply(worldPoint); }
// For nodes that may have collapsed: a scale of 0 on this node or on an ancestor leaves a matrix
// without an inverse, and the caller gets nullopt instead of a point.
std::optional<Vec2> Node::tryConvertToNodeSpace(const Vec2& worldPoint) const {
    const Affine toWorld = getNodeToWorldTransform();
    if (!toWorld.isInvertible()) return std::nullopt;
    return toWorld.inverted().apply(worldPoint);
}
Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const { return getNodeToWorldTransform().apply(nodePoint); }
// The AR pair measures node coordinates from the anchor point rather than from the node's origin.
Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
    return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}
Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
    return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

// The result is in the parent's coordinates and covers only this node's content size, not its
// children. Under rotation it is the upright box around the turned rectangle.
Rect Node::getBoundingBox() const {
    return getNodeToParentTransform().applyRect(Rect(0, 0, contentSize_.width, contentSize_.height));
}

// ---- display state -------------------------------------------------------

void Node::setOpacity(uint8_t opacity) {
    opacity_ = opacity;
    // A parent that does not cascade counts as fully opaque, so the node shows its own value.
    const uint8_t parentOpacity = parent_ && parent_->cascadeOpacity_ ? parent_->displayedOpacity_ : 255;
    updateDisplayedOpacity(parentOpacity);
}

// Scales the node's own opacity by the parent's and rounds down: 128 under a parent shown at 128
// gives 128 * 128 / 255 = 64. The walk stops at a node that does not cascade, as its children do
// not depend on it.
void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
    displayedOpacity_ = static_cast<uint8_t>(opacity_ * parentOpacity / 255);
    if (!cascadeOpacity_) return;
    for (Ref<Node>& c : children_) c->updateDisplayedOpacity(displayedOpacity_);
}

void Node::setCascadeOpacityEnabled(bool on) {
    if (cascadeOpacity_ == on) return;
    cascadeOpacity_ = on;
    // Switching off hands the children 255, which gives them back their own opacity; switching on
    // applies the current displayed value at once.
    const uint8_t mine = on ? displayedOpacity_ : 255;
    for (Ref<Node>& c : children_) c->updateDisplayedOpacity(mine);
}

void Node::setColor(const Color3B& color) {
    color_ = color;
    const Color3B parentColor = parent_ && parent_->cascadeColor_ ? parent_->displayedColor_ : Color3B::white();
    updateDisplayedColor(parentColor);
}

// Works per channel like the opacity: a red of 200 under a displayed parent red of 100 becomes 200
// * 100 / 255 = 78. White is the neutral parent colour.
void Node::updateDisplayedColor(const Color3B& parentColor) {
    displayedColor_ = {static_cast<uint8_t>(color_.r * parentColor.r / 255),
                       static_cast<uint8_t>(color_.g * parentColor.g / 255),
                       static_cast<uint8_t>(color_.b * parentColor.b / 255)};
    if (!cascadeColor_) return;
    for (Ref<Node>& c : children_) c->updateDisplayedColor(displayedColor_);
}

void Node::setCascadeColorEnabled(bool on) {
    if (cascadeColor_ == on) return;
    cascadeColor_ = on;
    const Color3B mine = on ? displayedColor_ : Color3B::white();
    for (Ref<Node>& c : children_) c->updateDisplayedColor(mine);
}

// ---- children ----------------------------------------------------------

void Node::addChild(Node* child) { addChild(child, child ? child->localZOrder_ : 0); }

// Refuses null, itself, a node that still has a parent, and any of its own ancestors, so the tree
// stays free of cycles and each node has one parent. The child is fully linked and has its
// displayed values before onEnter runs, so that callback can rely on both. Under a parent that is
// off stage, entering waits for the parent's own onEnter.
void Node::addChild(Node* child, int localZOrder) {
    ENG_FAIL_IF(!child, , "child is null (parent '%s')", name_.c_str());
    ENG_FAIL_IF(child == this, , "node '%s' cannot be its own child", name_.c_str());
    ENG_FAIL_IF(child->parent_, , "node '%s' already has a parent ('%s'); remove it first", child->name_.c_str(),
                child->parent_->name_.c_str());
    // The walk starts at this node and climbs to the root; meeting the child on the way means that
    // this node lies beneath it.
    for (const Node* p = this; p; p = p->parent_) {
        ENG_FAIL_IF(p == child, , "adding '%s' under its own descendant '%s' would make a cycle",
                    child->name_.c_str(), name_.c_str());
    }
    children_.emplace_back(child);
    child->parent_ = this;
    child->localZOrder_ = localZOrder;
    child->arrivalOrder_ = ++gArrivalCounter;
    sortedDirty_ = true;
    child->updateDisplayedOpacity(cascadeOpacity_ ? displayedOpacity_ : 255);
    child->updateDisplayedColor(cascadeColor_ ? displayedColor_ : Color3B::white());
    if (running_) {
        Ref<Node> hold(child);  // onEnter may remove it again
        child->onEnter();
        // Checked again because onEnter may have detached the child or taken this node off the
        // stage.
        if (child->parent_ == this && running_) child->onEnterTransitionDidFinish();
    }
    onChildrenChanged();
}

void Node::addChild(Node* child, int localZOrder, int tag) {
    ENG_FAIL_IF(!child, , "child is null (tag %d)", tag);
    // Set before the child is added, so its onEnter already sees the tag.
    child->setTag(tag);
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name) {
    ENG_FAIL_IF(!child, , "child is null (name '%s')", name.c_str());
    child->setName(name);
    addChild(child, localZOrder);
}

// Runs exit and cleanup while the child is still linked, so those callbacks can reach the parent
// and the scene; only then is the link cut. The index must be valid on entry but is not trusted
// after the callbacks.
void Node::detachChild(size_t index, bool cleanup) {
    Ref<Node> child = children_[index];  // keeps it alive through onExit/cleanup
    if (child->running_) child->onExit();
    if (cleanup) child->cleanup();
    // onExit / cleanup callbacks may have changed the children: find it again.
    auto it = std::find(children_.begin(), children_.end(), child);
    // A callback has already removed the child, and that nested call did the unlinking.
    if (it == children_.end()) return;
    child->parent_ = nullptr;
    children_.erase(it);
    sortedDirty_ = true;
    onChildrenChanged();
}

// Null and nodes that are not direct children are ignored.
void Node::removeChild(Node* child, bool cleanup) {
    if (!child) return;
    for (size_t i = 0; i < children_.size(); ++i) {
        if (children_[i].get() == child) {
            detachChild(i, cleanup);
            return;
        }
    }
}

void Node::removeChildByTag(int tag, bool cleanup) {
    Node* c = getChildByTag(tag);
    if (!c) {
        ENG_DEBUG("Node", "removeChildByTag: no child with tag %d in '%s'", tag, name_.c_str());
        return;
    }
    removeChild(c, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup) {
    Node* c = getChildByName(name);
    if (!c) {
        ENG_DEBUG("Node", "removeChildByName: no child '%s' in '%s'", name.c_str(), name_.c_str());
        return;
    }
    removeChild(c, cleanup);
}

void Node::removeAllChildren(bool cleanup) {
    // Detach from the back so that indices stay valid; callbacks may remove
    // more children meanwhile, hence the bound check on every round.
    std::vector<Ref<Node>> old = children_;
    for (Ref<Node>& c : old) {
        // First pass: every former child gets its callbacks while the links are still in place.
        // The copied references keep the nodes alive even if a callback removes some of them.
        if (c->running_) c->onExit();
        if (cleanup) c->cleanup();
    }
    for (Ref<Node>& c : old) {
        // A child that a callback moved to another parent keeps that parent. Clearing parent_ on
        // the others marks them for the filter below.
        if (c->parent_ == this) c->parent_ = nullptr;
    }
    // Keep only children added by the callbacks above.
    std::vector<Ref<Node>> kept;
    for (Ref<Node>& c : children_) {
        if (c->parent_ == this) kept.push_back(c);
    }
    children_.swap(kept);
    sortedDirty_ = true;
    onChildrenChanged();
}

void Node::removeFromParent(bool cleanup) {
    // The parent may hold the last reference, so this node may be gone when the call returns.
    if (parent_) parent_->removeChild(this, cleanup);
}

// Looks at direct children only and returns the first match in the order they were added.
Node* Node::getChildByTag(int tag) const {
    for (const Ref<Node>& c : children_) {
        if (c->tag_ == tag) return c.get();
    }
    return nullptr;
}

Node* Node::getChildByName(const std::string& name) const {
    for (const Ref<Node>& c : children_) {
        if (c->name_ == name) return c.get();
    }
    return nullptr;
}

// Searches level by level, so a match nearer to this node wins over a deeper one, even in an
// earlier branch. The node itself is not tested.
Node* Node::findDescendantByName(const std::string& name) const {
    std::deque<const Node*> queue{this};
    while (!queue.empty()) {
        const Node* n = queue.front();
        queue.pop_front();
        for (const Ref<Node>& c : n->children_) {
            if (c->name_ == name) return c.get();
            queue.push_back(c.get());
        }
    }
    return nullptr;
}

void Node::setLocalZOrder(int z) {
    if (parent_) {
        // Goes through the parent so that its sorted list is marked stale.
        parent_->reorderChild(this, z);
        return;
    }
    localZOrder_ = z;
}

void Node::reorderChild(Node* child, int localZOrder) {
    ENG_FAIL_IF(!child || child->parent_ != this, , "'%s' is not a child of '%s'", child ? child->name_.c_str() : "null",
                name_.c_str());
    child->localZOrder_ = localZOrder;
    // A fresh number even when z stays the same: the child moves in front of siblings with equal
    // z.
    child->arrivalOrder_ = ++gArrivalCounter;
    sortedDirty_ = true;
}

// Rebuilds the list only after a change. Children with (z, arrival) of (0, 5), (1, 3) and (0, 7)
// come out as 5, 7, 3. The list holds plain pointers into children_, so it must not be kept across
// a change of the children.
const std::vector<Node*>& Node::getSortedChildren() const {
    if (sortedDirty_) {
        sortedChildren_.clear();
        sortedChildren_.reserve(children_.size());
        for (const Ref<Node>& c : children_) sortedChildren_.push_back(c.get());
        std::sort(sortedChildren_.begin(), sortedChildren_.end(), [](const Node* l, const Node* r) {
            if (l->localZOrder_ != r->localZOrder_) return l->localZOrder_ < r->localZOrder_;
            // Arrival numbers are unique, which gives a fixed order for equal z although std::sort
            // is not stable.
            return l->arrivalOrder_ < r->arrivalOrder_;
        });
        sortedDirty_ = false;
    }
    return sortedChildren_;
}

// ---- stage ---------------------------------------------------------------

void Node::onEnter() {
    // Set before the children are visited: a child added by a callback enters through addChild,
    // and the running_ test below keeps it from entering twice.
    running_ = true;
    std::vector<Ref<Node>> snapshot = children_;
    for (Ref<Node>& c : snapshot) {
        if (c->parent_ == this && !c->running_) c->onEnter();
    }
}

void Node::onEnterTransitionDidFinish() {
    std::vector<Ref<Node>> snapshot = children_;
    for (Ref<Node>& c : snapshot) {
        if (c->parent_ == this && c->running_) c->onEnterTransitionDidFinish();
    }
}

// Mirror image of onEnter: children leave first, and this node counts as running until they are
// done.
void Node::onExit() {
    std::vector<Ref<Node>> snapshot = children_;
    for (Ref<Node>& c : snapshot) {
        if (c->parent_ == this && c->running_) c->onExit();
    }
    running_ = false;
}

// Withdraws the whole subtree from the action manager, scheduler and event dispatcher. The tree
// itself and the running state stay as they are.
void Node::cleanup() {
    stopAllActions();
    unscheduleAllCallbacks();
    if (hasListeners_) Director::getInstance()->getEventDispatcher()->removeEventListenersForTarget(this);
    std::vector<Ref<Node>> snapshot = children_;
    for (Ref<Node>& c : snapshot) c->cleanup();
}

// Climbs to the root, which need not be a Scene; the cast then gives null. A node off the stage
// has no scene either.
Scene* Node::getScene() const {
    if (!running_) return nullptr;
    const Node* n = this;
    while (n->parent_) n = n->parent_;
    return dynamic_cast<Scene*>(const_cast<Node*>(n));
}

// ---- actions -----------------------------------------------------------

Action* Node::runAction(Action* action) {
    ENG_FAIL_IF(!action, nullptr, "runAction on '%s' with a null action", name_.c_str());
    return actionManager()->addAction(action, this);
}

void Node::stopAllActions() {
    // Spares the manager a call for nodes without actions, which matters as cleanup runs this for
    // every node of a subtree.
    if (actions_.empty()) return;
    actionManager()->removeAllActionsFromTarget(this);
}

void Node::stopAction(Action* action) {
    if (!action) return;
    actionManager()->removeAction(action);
}

void Node::stopActionByTag(int tag) { actionManager()->removeActionByTag(tag, this); }
void Node::stopAllActionsByTag(int tag) { actionManager()->removeAllActionsByTag(tag, this); }
Action* Node::getActionByTag(int tag) const { return actionManager()->getActionByTag(tag, this); }
int Node::getNumberOfRunningActions() const { return actionManager()->getNumberOfRunningActionsInTarget(this); }

// ---- schedules -----------------------------------------------------------

void Node::scheduleUpdate() { scheduler()->scheduleUpdate(this); }
void Node::unscheduleUpdate() { scheduler()->unscheduleUpdate(this); }

// repeat counts the calls after the first one, so 2 means three calls in total.
void Node::schedule(const ScheduleCallback& callback, float interval, unsigned repeat, float delay,
                    const std::string& key) {
    scheduler()->schedule(callback, this, interval, repeat, delay, key);
}

void Node::schedule(const ScheduleCallback& callback, float interval, const std::string& key) {
    scheduler()->schedule(callback, this, interval, kRepeatForever, 0, key);
}

// Interval 0 and repeat 0 make a single call; with no delay it comes in the next scheduler update
// that finds the node active.
void Node::scheduleOnce(const ScheduleCallback& callback, float delay, const std::string& key) {
    scheduler()->schedule(callback, this, 0, 0, delay, key);
}

void Node::unschedule(const std::string& key) { scheduler()->unschedule(key, this); }
bool Node::isScheduled(const std::string& key) const { return scheduler()->isScheduled(key, this); }
void Node::unscheduleAllCallbacks() { scheduler()->unscheduleAllForTarget(this); }

// Sets this node's own flag and does not touch the children.
void Node::pause() { paused_ = true; }
void Node::resume() { paused_ = false; }

// ---- drawing ---------------------------------------------------------------

void Node::visit(Renderer& renderer, const Affine& parentTransform) {
    if (!visible_) return;
    const Affine transform = parentTransform * getNodeToParentTransform();
    // A leaf needs no sorted list.
    if (children_.empty()) {
        draw(renderer, transform);
        return;
    }
    // Drawing must not change the tree: the sorted list is walked in place.
    const std::vector<Node*>& sorted = getSortedChildren();
    size_t i = 0;
    for (; i < sorted.size() && sorted[i]->localZOrder_ < 0; ++i) sorted[i]->visit(renderer, transform);
    draw(renderer, transform);
    for (; i < sorted.size(); ++i) sorted[i]->visit(renderer, transform);
}

}  // namespace eng
