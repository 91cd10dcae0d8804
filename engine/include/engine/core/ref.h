// Intrusive reference counting, strong handles and weak handles.
//
// Ownership rules the game relies on:
//  - A factory (`X::create(...)`) returns a raw pointer whose single count is
//    owned by the autorelease pool: unless somebody retains it (adds it to a
//    parent, stores it in a Ref<>, calls retain()), it dies at the end of the
//    frame when the pool drains.
//  - `Ref<T>` is an owning handle (retain on copy, release on destruction).
//  - `WeakRef<T>` is a non-owning handle {slot, generation}. When the object
//    dies its slot's generation moves on, so every weak handle to it reads
//    null from then on. Nothing the game keeps without retaining may be a raw
//    pointer.
//
// Main thread only (the whole object model is single-threaded by design).
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace eng {

class RefCounted {
public:
    RefCounted();
    virtual ~RefCounted();

    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

    void retain();
    // Drops one count; deletes the object when it reaches zero.
    void release();
    // Hands the caller's count to the autorelease pool (released at frame end).
    RefCounted* autorelease();

    int getReferenceCount() const { return refCount_; }

    // Weak-handle slot of this object; stable for its whole life.
    uint32_t weakSlot() const { return weakSlot_; }
    uint32_t weakGeneration() const;

private:
    int refCount_ = 1;
    uint32_t weakSlot_ = 0;
};

// Releases everything autoreleased since the last drain. The director calls it
// once at the end of every frame; tests may call it to end a "frame".
void drainAutoreleasePool();
// Number of objects currently waiting in the pool (for tests and leak checks).
size_t autoreleasePoolSize();
// Number of live RefCounted objects (for leak checks in tests).
size_t liveObjectCount();

namespace detail {
// Returns the object in `slot` if its generation still matches, else null.
RefCounted* lookupWeak(uint32_t slot, uint32_t generation);
}  // namespace detail

template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : p_(p) { if (p_) p_->retain(); }
    Ref(const Ref& o) : p_(o.p_) { if (p_) p_->retain(); }
    Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    template <class U>
    Ref(const Ref<U>& o) : p_(o.get()) { if (p_) p_->retain(); }
    ~Ref() { if (p_) p_->release(); }

    Ref& operator=(const Ref& o) { Ref(o).swap(*this); return *this; }
    Ref& operator=(Ref&& o) noexcept { Ref(std::move(o)).swap(*this); return *this; }
    Ref& operator=(T* p) { Ref(p).swap(*this); return *this; }
    Ref& operator=(std::nullptr_t) { reset(); return *this; }

    void reset() { if (p_) { T* p = p_; p_ = nullptr; p->release(); } }
    void swap(Ref& o) noexcept { std::swap(p_, o.p_); }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }
    bool operator==(const Ref& o) const { return p_ == o.p_; }
    bool operator==(const T* p) const { return p_ == p; }

private:
    T* p_ = nullptr;
};

// Non-owning handle. get() returns null once the object has died.
template <class T>
class WeakRef {
public:
    WeakRef() = default;
    WeakRef(std::nullptr_t) {}
    WeakRef(T* p) { assign(p); }
    WeakRef& operator=(T* p) { assign(p); return *this; }
    WeakRef& operator=(std::nullptr_t) { slot_ = 0; generation_ = 0; return *this; }

    T* get() const {
        if (slot_ == 0) return nullptr;
        return static_cast<T*>(detail::lookupWeak(slot_, generation_));
    }
    T* operator->() const { return get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool expired() const { return get() == nullptr; }
    void reset() { slot_ = 0; generation_ = 0; }
    bool operator==(const WeakRef& o) const { return get() == o.get(); }
    bool operator==(const T* p) const { return get() == p; }

private:
    void assign(T* p) {
        if (!p) { reset(); return; }
        slot_ = p->weakSlot();
        generation_ = p->weakGeneration();
    }
    uint32_t slot_ = 0;        // 0 = null
    uint32_t generation_ = 0;
};

// Strong list that keeps its items alive (the game's "retained" vectors).
template <class T>
using RefVector = std::vector<Ref<T>>;

}  // namespace eng
