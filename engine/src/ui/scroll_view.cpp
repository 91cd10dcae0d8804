#include "engine/ui/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "engine/actions/actions.h"
#include "engine/core/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener.h"
#include "engine/input/touch.h"
#include "engine/render/renderer.h"
#include "engine/scene/director.h"

namespace eng {
namespace {

constexpr const char* kGlideKey = "scrollview.glide";
constexpr const char* kAnimatedScrollKey = "scrollview.animated";
// The glide after a flick loses this share of its speed per second.
constexpr float kGlideKeepPerSecond = 0.046f;
constexpr float kGlideStopSpeed = 6;  // points per second
// A finger that rested this long before lifting gives no glide.
constexpr double kFlickMaxRest = 0.1;
// Moves within one frame count as one frame apart when measuring speed.
constexpr double kMinMoveInterval = 1.0 / 60.0;

bool scrollsX(ScrollDirection d) { return d == ScrollDirection::Horizontal || d == ScrollDirection::Both; }
bool scrollsY(ScrollDirection d) { return d == ScrollDirection::Vertical || d == ScrollDirection::Both; }

}  // namespace

ScrollView* ScrollView::create(const Size& viewSize, Node* container) {
    auto* view = new ScrollView();
    if (!view->initWithViewSize(viewSize, container)) {
        delete view;
        return nullptr;
    }
    view->autorelease();
    return view;
}

ScrollView::ScrollView() = default;

ScrollView::~ScrollView() { unregisterListener(); }

bool ScrollView::initWithViewSize(const Size& viewSize, Node* container) {
    if (!Node::init()) return false;
    setContainer(container ? container : Node::create());
    setViewSize(viewSize);
    container_->setContentSize(viewSize);

    listener_ = EventListenerTouchOneByOne::create();
    listener_->setSwallowTouches(swallow_);
    // The listener lives no longer than this view (removed on exit and in
    // the destructor), so the raw `this` is safe; each handler keeps the
    // view alive while a delegate call might remove it.
    listener_->onTouchBegan = [this](Touch* t, Event* e) {
        Ref<ScrollView> keep(this);
        return onTouchBegan(t, e);
    };
    listener_->onTouchMoved = [this](Touch* t, Event* e) {
        Ref<ScrollView> keep(this);
        onTouchMoved(t, e);
    };
    listener_->onTouchEnded = [this](Touch* t, Event* e) {
        Ref<ScrollView> keep(this);
        onTouchEnded(t, e);
    };
    listener_->onTouchCancelled = [this](Touch* t, Event* e) {
        Ref<ScrollView> keep(this);
        onTouchCancelled(t, e);
    };
    return true;
}

// ---- geometry --------------------------------------------------------------

void ScrollView::setViewSize(const Size& size) {
    viewSize_ = Size(std::max(0.0f, size.width), std::max(0.0f, size.height));
    Node::setContentSize(viewSize_);
}

void ScrollView::setContainer(Node* container) {
    ENG_FAIL_IF(!container, , "scroll view container is null");
    if (container_ == container) return;
    if (container_) container_->removeFromParent(true);
    container_ = container;
    container_->setAnchorPoint(Vec2());
    container_->setIgnoreAnchorPointForPosition(false);
    if (container_->getParent()) container_->removeFromParent(false);
    addChild(container_.get());
}

void ScrollView::setContainerSize(const Size& size) { container_->setContentSize(size); }

const Size& ScrollView::getContainerSize() const { return container_->getContentSize(); }

Vec2 ScrollView::getContentOffset() const { return container_->getPosition(); }

Vec2 ScrollView::getMinContainerOffset() const {
    const Size& c = container_->getContentSize();
    const float w = c.width * container_->getScaleX();
    const float h = c.height * container_->getScaleY();
    return {std::min(viewSize_.width - w, 0.0f), viewSize_.height - h};
}

Vec2 ScrollView::getMaxContainerOffset() const {
    const Size& c = container_->getContentSize();
    const float h = c.height * container_->getScaleY();
    return {0.0f, std::max(viewSize_.height - h, 0.0f)};
}

Vec2 ScrollView::clampOffset(const Vec2& offset) const {
    const Vec2 lo = getMinContainerOffset();
    const Vec2 hi = getMaxContainerOffset();
    Vec2 out = offset;
    if (scrollsX(direction_)) out.x = std::clamp(out.x, lo.x, hi.x);
    if (scrollsY(direction_)) out.y = std::clamp(out.y, lo.y, hi.y);
    return out;
}

void ScrollView::setContentOffset(const Vec2& offset, bool animated) {
    if (animated) {
        setContentOffsetInDuration(offset, kBounceDuration);
        return;
    }
    container_->setPosition(bounceable_ ? offset : clampOffset(offset));
    onScrolled();
}

void ScrollView::setContentOffsetInDuration(const Vec2& offset, float seconds) {
    container_->stopActionByTag(kScrollActionTag);
    unschedule(kAnimatedScrollKey);
    if (!(seconds > 0)) {
        container_->setPosition(offset);
        onScrolled();
        return;
    }
    // The finish callback holds only a weak link: the view may be gone when
    // the container's action ends (the container can outlive it).
    WeakRef<ScrollView> self(this);
    auto* finish = CallFunc::create([self] {
        if (ScrollView* view = self.get()) {
            view->unschedule(kAnimatedScrollKey);
            view->onScrolled();
        }
    });
    Action* move = Sequence::create(MoveTo::create(seconds, offset), finish);
    move->setTag(kScrollActionTag);
    container_->runAction(move);
    schedule([this](float) { onScrolled(); }, 0, kRepeatForever, 0, kAnimatedScrollKey);
}

void ScrollView::stopScrolling() {
    container_->stopActionByTag(kScrollActionTag);
    unschedule(kAnimatedScrollKey);
    unschedule(kGlideKey);
    gliding_ = false;
}

Rect ScrollView::getViewRect() const {
    return getNodeToWorldTransform().applyRect(Rect(Vec2(), viewSize_));
}

bool ScrollView::isScrolling() const {
    return tracking_ || gliding_ || container_->getActionByTag(kScrollActionTag) != nullptr;
}

// ---- behaviour ---------------------------------------------------------------

void ScrollView::setDirection(ScrollDirection direction) { direction_ = direction; }

void ScrollView::setTouchEnabled(bool on) {
    if (touchEnabled_ == on) return;
    touchEnabled_ = on;
    if (!on) {
        tracking_ = false;
        touchMoved_ = false;
        unregisterListener();
    } else if (isRunning()) {
        registerListener();
    }
}

void ScrollView::setSwallowTouches(bool on) {
    swallow_ = on;
    if (listener_) listener_->setSwallowTouches(on);
}

void ScrollView::setDelegate(ScrollViewDelegate* delegate) {
    delegate_ = delegate;
    auto* counted = dynamic_cast<RefCounted*>(delegate);
    delegateGuard_ = counted;
    delegateGuarded_ = counted != nullptr;
}

ScrollViewDelegate* ScrollView::getDelegate() const {
    if (delegateGuarded_ && !delegateGuard_.get()) return nullptr;
    return delegate_;
}

void ScrollView::onScrolled() {
    if (ScrollViewDelegate* d = getDelegate()) d->scrollViewDidScroll(this);
}

// ---- stage -------------------------------------------------------------------

void ScrollView::registerListener() {
    if (!listener_ || listener_->isRegistered()) return;
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener_.get(), this);
}

void ScrollView::unregisterListener() {
    if (!listener_ || !listener_->isRegistered()) return;
    Director::getInstance()->getEventDispatcher()->removeEventListener(listener_.get());
}

void ScrollView::onEnter() {
    Node::onEnter();
    if (touchEnabled_) registerListener();
}

void ScrollView::onExit() {
    // A touch in progress will never end here: forget it.
    tracking_ = false;
    touchMoved_ = false;
    unregisterListener();
    Node::onExit();
}

void ScrollView::visit(Renderer& renderer, const Affine& parentTransform) {
    if (!isVisible()) return;
    if (!clipping_) {
        Node::visit(renderer, parentTransform);
        return;
    }
    // The scissor is axis-aligned: a rotated view clips to its bounding box.
    const Affine toTarget = parentTransform * getNodeToParentTransform();
    renderer.pushScissor(toTarget.applyRect(Rect(Vec2(), viewSize_)));
    Node::visit(renderer, parentTransform);
    renderer.popScissor();
}

// ---- touches -------------------------------------------------------------------

bool ScrollView::hasVisibleAncestry() const {
    for (const Node* n = this; n; n = n->getParent()) {
        if (!n->isVisible()) return false;
    }
    return true;
}

bool ScrollView::isTrackingTouch(const Touch* touch) const {
    return touch && tracking_ && touch->getId() == touchId_;
}

bool ScrollView::onTouchBegan(Touch* touch, Event*) {
    if (!touch || tracking_ || !hasVisibleAncestry()) return false;
    if (!getViewRect().containsPoint(touch->getLocation())) return false;
    // The finger catches a glide; an animated scroll goes on until the
    // finger actually drags (a list sliding into view is not stopped by a tap).
    unschedule(kGlideKey);
    gliding_ = false;
    tracking_ = true;
    touchMoved_ = false;
    touchId_ = touch->getId();
    touchPoint_ = convertToNodeSpace(touch->getLocation());
    velocity_ = Vec2();
    lastMoveTime_ = Director::getInstance()->getTotalTime();
    return true;
}

void ScrollView::onTouchMoved(Touch* touch, Event*) {
    if (!isTrackingTouch(touch)) return;
    const Vec2 point = convertToNodeSpace(touch->getLocation());
    Vec2 move = point - touchPoint_;
    if (!touchMoved_) {
        // The threshold is measured from where the touch began.
        const Vec2 fromStart = point - convertToNodeSpace(touch->getStartLocation());
        float distance = fromStart.length();
        if (direction_ == ScrollDirection::Horizontal) distance = std::fabs(fromStart.x);
        if (direction_ == ScrollDirection::Vertical) distance = std::fabs(fromStart.y);
        if (distance < kMoveThreshold) return;
        touchMoved_ = true;
        stopScrolling();
    }
    touchPoint_ = point;
    if (!scrollsX(direction_)) move.x = 0;
    if (!scrollsY(direction_)) move.y = 0;
    // `move` is in this view's space, which is the container's parent space.
    const double now = Director::getInstance()->getTotalTime();
    const double interval = std::max(now - lastMoveTime_, kMinMoveInterval);
    velocity_ = move / static_cast<float>(interval);
    lastMoveTime_ = now;
    if (getViewRect().containsPoint(touch->getLocation())) setContentOffset(getContentOffset() + move);
}

void ScrollView::onTouchEnded(Touch* touch, Event*) {
    if (!isTrackingTouch(touch)) return;
    tracking_ = false;
    const bool flicked = touchMoved_ && Director::getInstance()->getTotalTime() - lastMoveTime_ <= kFlickMaxRest;
    touchMoved_ = false;
    if (flicked && velocity_.length() > kGlideStopSpeed) {
        gliding_ = true;
        schedule([this](float dt) { glide(dt); }, 0, kRepeatForever, 0, kGlideKey);
    } else {
        relocateContainer(true);
    }
}

void ScrollView::onTouchCancelled(Touch* touch, Event*) {
    if (!isTrackingTouch(touch)) return;
    tracking_ = false;
    touchMoved_ = false;
    relocateContainer(true);
}

void ScrollView::glide(float dt) {
    const Vec2 offset = getContentOffset() + velocity_ * dt;
    velocity_ = velocity_ * std::pow(kGlideKeepPerSecond, dt);
    const Vec2 clamped = clampOffset(offset);
    setContentOffset(offset);
    const bool pastEnd = !(clamped == offset);
    if (pastEnd || velocity_.length() < kGlideStopSpeed) {
        unschedule(kGlideKey);
        gliding_ = false;
        relocateContainer(true);
    }
}

void ScrollView::relocateContainer(bool animated) {
    const Vec2 offset = getContentOffset();
    const Vec2 target = clampOffset(offset);
    if (target == offset) return;
    setContentOffset(target, animated);
}

}  // namespace eng
