// A clipped window onto a larger container that the finger drags.
//
// The scroll view's own content size is its view size; the container is its
// child and the container's position is the content offset. Offsets run
// from getMinContainerOffset() (the far end shown) to
// getMaxContainerOffset() (0, 0 for content larger than the view); when the
// content is smaller than the view along an axis that axis has one resting
// offset: 0 for x (left aligned) and view height - content height for y
// (top aligned). Animated scrolls run as an action on the container, so
// `getContainer()->getNumberOfRunningActions()` tells whether it still moves.
//
// Touch: the view registers its own one-by-one listener while it is on
// stage. A touch is claimed when it begins inside the view rect and the view
// and all its ancestors are visible; one touch at a time.
#pragma once

#include "engine/core/geometry.h"
#include "engine/core/ref.h"
#include "engine/scene/node.h"

namespace eng {

class Event;
class EventListenerTouchOneByOne;
class ScrollView;
class Touch;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView* /*view*/) {}
    virtual void scrollViewDidZoom(ScrollView* /*view*/) {}
};

enum class ScrollDirection { None, Horizontal, Vertical, Both };

class ScrollView : public Node {
public:
    // How far (points) a finger must move before a touch becomes a scroll.
    static constexpr float kMoveThreshold = 10;
    // Seconds of the animated offset changes and the bounce back.
    static constexpr float kBounceDuration = 0.15f;
    // Tag of the animated-scroll action on the container.
    static constexpr int kScrollActionTag = 0x5c01;

    // A view of `viewSize` with an empty container of the same size (or the
    // given container, which becomes the view's child). Autoreleased.
    static ScrollView* create(const Size& viewSize, Node* container = nullptr);
    ~ScrollView() override;

    // ---- geometry -----------------------------------------------------
    void setViewSize(const Size& size);
    const Size& getViewSize() const { return viewSize_; }
    Node* getContainer() const { return container_.get(); }
    // Replaces the container (the old one is removed).
    void setContainer(Node* container);
    // Size of the scrollable content (the container's content size).
    void setContainerSize(const Size& size);
    const Size& getContainerSize() const;

    Vec2 getContentOffset() const;
    // Moves the container. Not animated: at once (clamped to the offsets
    // unless the view bounces) and the delegate hears scrollViewDidScroll.
    // Animated: over kBounceDuration seconds.
    void setContentOffset(const Vec2& offset, bool animated = false);
    // Moves the container to `offset` in `seconds` (not clamped); the
    // delegate hears scrollViewDidScroll every frame. 0 or less: at once.
    void setContentOffsetInDuration(const Vec2& offset, float seconds);
    Vec2 getMinContainerOffset() const;
    Vec2 getMaxContainerOffset() const;
    // Stops an animated scroll and the glide after a flick.
    void stopScrolling();

    // ---- behaviour ------------------------------------------------------
    virtual void setDirection(ScrollDirection direction);
    ScrollDirection getDirection() const { return direction_; }
    // A bouncing view lets a drag pass the ends and springs back on release.
    void setBounceable(bool on) { bounceable_ = on; }
    bool isBounceable() const { return bounceable_; }
    void setClippingToBounds(bool on) { clipping_ = on; }
    bool isClippingToBounds() const { return clipping_; }
    void setTouchEnabled(bool on);
    bool isTouchEnabled() const { return touchEnabled_; }
    // Whether a claimed touch stays away from the listeners behind (default).
    void setSwallowTouches(bool on);
    bool isSwallowTouches() const { return swallow_; }

    void setDelegate(ScrollViewDelegate* delegate);
    ScrollViewDelegate* getDelegate() const;

    // ---- state ------------------------------------------------------------
    bool isDragging() const { return tracking_; }
    // The current touch has moved past kMoveThreshold.
    bool isTouchMoved() const { return touchMoved_; }
    // Dragged, gliding or running an animated scroll.
    bool isScrolling() const;
    // The view rect in world points.
    Rect getViewRect() const;

    // ---- touch handling (the view's listener calls these) ---------------
    virtual bool onTouchBegan(Touch* touch, Event* event);
    virtual void onTouchMoved(Touch* touch, Event* event);
    virtual void onTouchEnded(Touch* touch, Event* event);
    virtual void onTouchCancelled(Touch* touch, Event* event);

    void onEnter() override;
    void onExit() override;
    void visit(Renderer& renderer, const Affine& parentTransform) override;

protected:
    ScrollView();
    bool initWithViewSize(const Size& viewSize, Node* container);
    // Called after every change of the offset (TableView lays out cells).
    virtual void onScrolled();
    bool hasVisibleAncestry() const;
    // The touch this view claimed and still follows.
    bool isTrackingTouch(const Touch* touch) const;
    // The offset clamped to [min, max] along the scrolling axes.
    Vec2 clampOffset(const Vec2& offset) const;

private:
    void glide(float dt);
    void relocateContainer(bool animated);
    void registerListener();
    void unregisterListener();

    Size viewSize_;
    Ref<Node> container_;
    ScrollDirection direction_ = ScrollDirection::Both;
    bool bounceable_ = true;
    bool clipping_ = true;
    bool touchEnabled_ = true;
    bool swallow_ = true;

    ScrollViewDelegate* delegate_ = nullptr;
    // Guards delegate_ when it is also a reference-counted object (a layer):
    // a delegate that died is never called.
    WeakRef<RefCounted> delegateGuard_;
    bool delegateGuarded_ = false;

    Ref<EventListenerTouchOneByOne> listener_;
    bool tracking_ = false;
    bool touchMoved_ = false;
    int touchId_ = -1;
    Vec2 touchPoint_;   // last point, in this view's space
    Vec2 velocity_;     // points per second, for the glide
    double lastMoveTime_ = 0;
    bool gliding_ = false;
};

}  // namespace eng
