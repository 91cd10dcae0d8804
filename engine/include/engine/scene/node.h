// The scene-graph node: transform, display state, children, actions and
// schedules. Every drawable (sprite, skeleton, particle system, layer) is a
// Node subclass that overrides draw().
//
// Lifecycle (mirrors the game's rules):
//  - `Node::create()` returns an autoreleased node; addChild() retains it.
//  - onEnter() runs when the node joins the running scene (children after
//    their parent), onExit() when it leaves (children first).
//  - removeFromParent(cleanup=true) stops the node's actions and schedules
//    (and those of its children) before releasing it.
//  - Removing children while the tree is being walked (touch dispatch,
//    action callbacks, updates) is safe: the walk holds strong refs.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/color.h"
#include "engine/core/geometry.h"
#include "engine/core/ref.h"

namespace eng {

class Action;
class ActionManager;
class Renderer;
class Scene;
class Scheduler;

// Scheduled callback: receives the time since its last call in seconds.
using ScheduleCallback = std::function<void(float dt)>;
constexpr unsigned kRepeatForever = 0xfffffffeu;

class Node : public RefCounted {
public:
    static Node* create();
    ~Node() override;

    // Second construction step of the factories: `X* x = new X(); if (x->init())
    // x->autorelease(); else { delete x; x = nullptr; }`. Subclasses call the
    // base init() first. Returns false when the node cannot be built.
    virtual bool init() { return true; }

    // ---- identity and user values -------------------------------------
    void setTag(int tag) { tag_ = tag; }
    int getTag() const { return tag_; }
    void setName(const std::string& name) { name_ = name; }
    const std::string& getName() const { return name_; }
    void setUserInt(int v) { userInt_ = v; }
    int getUserInt() const { return userInt_; }
    void setUserFloat(float v) { userFloat_ = v; }
    float getUserFloat() const { return userFloat_; }
    void setUserString(const std::string& v) { userString_ = v; }
    const std::string& getUserString() const { return userString_; }

    // ---- transform -------------------------------------------------------
    virtual void setPosition(const Vec2& p);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    const Vec2& getPosition() const { return position_; }
    void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
    void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }

    // Anchor in unit coordinates of the content size; (0,0) bottom left.
    virtual void setAnchorPoint(const Vec2& anchor);
    const Vec2& getAnchorPoint() const { return anchor_; }
    Vec2 getAnchorPointInPoints() const { return {anchor_.x * contentSize_.width, anchor_.y * contentSize_.height}; }

    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return contentSize_; }

    virtual void setScale(float s);
    void setScale(float sx, float sy);
    virtual void setScaleX(float s);
    virtual void setScaleY(float s);
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    // Meaningful when x and y scale are equal; returns the x scale.
    float getScale() const { return scaleX_; }

    // Degrees, positive clockwise.
    virtual void setRotation(float degrees);
    float getRotation() const { return rotation_; }
    void setSkewX(float degrees);
    void setSkewY(float degrees);
    float getSkewX() const { return skewX_; }
    float getSkewY() const { return skewY_; }

    // Maps this node's space into its parent's space.
    Affine getNodeToParentTransform() const;
    Affine getNodeToWorldTransform() const;
    Affine getWorldToNodeTransform() const;
    // A node whose transform cannot be inverted (a scale of 0 on the way)
    // gives its origin for every point.
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    // For hit tests: the point in this node's space, or nothing when the
    // transform cannot be inverted; such a node covers no point at all.
    std::optional<Vec2> tryConvertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    // Relative to the anchor point instead of the bottom-left corner.
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    // (0,0,content size) in the parent's space.
    virtual Rect getBoundingBox() const;

    // When set, `position` places the node's bottom-left corner (as if the
    // anchor were (0,0)) while rotation and scale still pivot on the anchor.
    // Layers and scenes use it so that a full-window layer sits at (0,0).
    void setIgnoreAnchorPointForPosition(bool ignore) { ignoreAnchorForPosition_ = ignore; }
    bool isIgnoreAnchorPointForPosition() const { return ignoreAnchorForPosition_; }

    // ---- display state ---------------------------------------------------
    virtual void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }

    virtual void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return opacity_; }
    // Opacity after cascading from ancestors that cascade.
    uint8_t getDisplayedOpacity() const { return displayedOpacity_; }
    void setCascadeOpacityEnabled(bool on);
    bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }

    virtual void setColor(const Color3B& color);
    const Color3B& getColor() const { return color_; }
    const Color3B& getDisplayedColor() const { return displayedColor_; }
    void setCascadeColorEnabled(bool on);
    bool isCascadeColorEnabled() const { return cascadeColor_; }

    // ---- children ------------------------------------------------------
    void addChild(Node* child);
    void addChild(Node* child, int localZOrder);
    void addChild(Node* child, int localZOrder, int tag);
    void addChild(Node* child, int localZOrder, const std::string& name);
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    void removeFromParent(bool cleanup = true);
    void removeFromParentAndCleanup(bool cleanup) { removeFromParent(cleanup); }

    // First direct child with that tag / name, or null. Not retained.
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    template <class T>
    T* getChildByName(const std::string& name) const { return dynamic_cast<T*>(getChildByName(name)); }
    // Children in arrival order (not sorted by z).
    const std::vector<Ref<Node>>& getChildren() const { return children_; }
    size_t getChildrenCount() const { return children_.size(); }
    Node* getParent() const { return parent_; }

    // Children are drawn and hit in (z, arrival) order; equal z keeps the
    // order in which they were added (or last re-ordered).
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return localZOrder_; }
    void reorderChild(Node* child, int localZOrder);
    // Children sorted by (z, arrival): the drawing order. The list is cached
    // until the children or their z change; do not keep it across such changes.
    const std::vector<Node*>& getSortedChildren() const;
    // First descendant (breadth first, this node excluded) with that name, or null.
    Node* findDescendantByName(const std::string& name) const;

    // ---- stage -----------------------------------------------------------
    virtual void onEnter();
    // After onEnter of the whole subtree (the node, then its children).
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    // Stops actions and schedules of this node and its subtree.
    virtual void cleanup();
    bool isRunning() const { return running_; }
    // The scene this node belongs to while running, else null.
    Scene* getScene() const;

    // ---- actions ---------------------------------------------------------
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    // Actions running on this node (finished ones are gone).
    int getNumberOfRunningActions() const;

    // ---- schedules -------------------------------------------------------
    // Calls update(dt) every frame while running and not paused.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float /*dt*/) {}

    // interval 0 = every frame; repeat = extra calls after the first
    // (kRepeatForever for endless); delay before the first call.
    void schedule(const ScheduleCallback& callback, float interval, unsigned repeat, float delay,
                  const std::string& key);
    void schedule(const ScheduleCallback& callback, float interval, const std::string& key);
    // Runs once after `delay` seconds; a delay of 0 runs on the next frame.
    void scheduleOnce(const ScheduleCallback& callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    void unscheduleAllCallbacks();

    // Pauses / resumes this node's actions and schedules (not the children's).
    virtual void pause();
    virtual void resume();
    bool isPaused() const { return paused_; }

    // ---- drawing ---------------------------------------------------------
    // Walks this subtree in drawing order: children with z < 0, self, the rest.
    // `parentTransform` maps the parent's space to the target's pixels.
    virtual void visit(Renderer& renderer, const Affine& parentTransform);
    // Draws this node only (no children). `transform` maps this node's space
    // to the target. Default: nothing.
    virtual void draw(Renderer& /*renderer*/, const Affine& /*transform*/) {}

    // Which actions are running on this node (ActionManager bookkeeping).
    const std::vector<Ref<Action>>& getActions() const { return actions_; }

protected:
    Node();
    // Recomputes displayed opacity/colour of this subtree from the parent's.
    void updateDisplayedOpacity(uint8_t parentOpacity);
    void updateDisplayedColor(const Color3B& parentColor);
    // Called after a child was added or removed (subclasses may react).
    virtual void onChildrenChanged() {}

    Node* parent_ = nullptr;  // raw: the parent always outlives its attachment
    std::vector<Ref<Node>> children_;

    Vec2 position_;
    Vec2 anchor_;
    Size contentSize_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    float skewX_ = 0, skewY_ = 0;

    bool visible_ = true;
    uint8_t opacity_ = 255;
    uint8_t displayedOpacity_ = 255;
    bool cascadeOpacity_ = false;
    Color3B color_;
    Color3B displayedColor_;
    bool cascadeColor_ = false;

    int tag_ = -1;
    std::string name_;
    int userInt_ = 0;
    float userFloat_ = 0;
    std::string userString_;

    int localZOrder_ = 0;
    uint64_t arrivalOrder_ = 0;  // set when added / re-ordered; breaks z ties
    bool running_ = false;
    bool paused_ = false;
    bool ignoreAnchorForPosition_ = false;

private:
    friend class ActionManager;
    void invalidateSortedChildren() { sortedDirty_ = true; }
    void detachChild(size_t index, bool cleanup);

    // Actions run by this node, in the order they were started; stopped
    // ones are compacted away by the ActionManager after its walk.
    std::vector<Ref<Action>> actions_;
    int actionListIndex_ = -1;  // slot in the ActionManager's target list, -1 none
    bool hasListeners_ = false;  // set by the EventDispatcher; lets cleanup skip it

    mutable std::vector<Node*> sortedChildren_;
    mutable bool sortedDirty_ = true;

    friend class EventDispatcher;
};

}  // namespace eng
