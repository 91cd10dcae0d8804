#include "engine/core/ref.h"

#include "engine/core/log.h"

namespace eng {
namespace {

// Slot 0 is reserved for "null". A slot's generation is odd while an object
// lives in it and moves to the next even number when the object dies, so a
// stale handle can never match a later occupant.
struct WeakSlot {
    RefCounted* object = nullptr;
    uint32_t generation = 0;
};

struct ObjectRegistry {
    std::vector<WeakSlot> slots{1};
    std::vector<uint32_t> freeSlots;
    std::vector<RefCounted*> pool;
    size_t live = 0;
};

ObjectRegistry& registry() {
    static ObjectRegistry* r = new ObjectRegistry();  // never destroyed: objects may die during static teardown
    return *r;
}

}  // namespace

RefCounted::RefCounted() {
    ObjectRegistry& r = registry();
    if (!r.freeSlots.empty()) {
        weakSlot_ = r.freeSlots.back();
        r.freeSlots.pop_back();
    } else {
        weakSlot_ = static_cast<uint32_t>(r.slots.size());
        r.slots.push_back({});
    }
    WeakSlot& s = r.slots[weakSlot_];
    s.object = this;
    s.generation += 1;  // odd: alive
    ++r.live;
}

RefCounted::~RefCounted() {
    ObjectRegistry& r = registry();
    WeakSlot& s = r.slots[weakSlot_];
    s.object = nullptr;
    s.generation += 1;  // even: dead
    r.freeSlots.push_back(weakSlot_);
    --r.live;
}

uint32_t RefCounted::weakGeneration() const { return registry().slots[weakSlot_].generation; }

void RefCounted::retain() {
    ENG_ASSERT(refCount_ > 0 && "retain on a dead object");
    ++refCount_;
}

void RefCounted::release() {
    ENG_ASSERT(refCount_ > 0 && "release on a dead object");
    if (--refCount_ == 0) delete this;
}

RefCounted* RefCounted::autorelease() {
    registry().pool.push_back(this);
    return this;
}

void drainAutoreleasePool() {
    ObjectRegistry& r = registry();
    // Destructors may autorelease more objects: keep draining until empty.
    while (!r.pool.empty()) {
        std::vector<RefCounted*> batch;
        batch.swap(r.pool);
        for (RefCounted* o : batch) o->release();
    }
}

size_t autoreleasePoolSize() { return registry().pool.size(); }
size_t liveObjectCount() { return registry().live; }

namespace detail {
RefCounted* lookupWeak(uint32_t slot, uint32_t generation) {
    ObjectRegistry& r = registry();
    if (slot >= r.slots.size()) return nullptr;
    const WeakSlot& s = r.slots[slot];
    return s.generation == generation ? s.object : nullptr;
}
}  // namespace detail

}  // namespace eng
