/*
 * Checks when counted objects die and what weak handles read afterwards, using a probe that adds
 * one to a counter owned by the test when it is destroyed.
 */
#include <gtest/gtest.h>

#include "engine/core/ref.h"

namespace {

struct Probe : eng::RefCounted {
    explicit Probe(int* deaths) : deaths_(deaths) {}
    ~Probe() override { ++*deaths_; }
    int* deaths_;
};

TEST(RefCounting, AutoreleasedObjectDiesAtDrainUnlessRetained) {
    int deaths = 0;
    auto* kept = new Probe(&deaths);
    kept->autorelease();
    auto* dropped = new Probe(&deaths);
    dropped->autorelease();
    // The pool holds one reference to each probe and this adds a second to kept. The drain
    // therefore leaves kept at 1 and dropped at 0.
    eng::Ref<Probe> holder(kept);
    eng::drainAutoreleasePool();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(kept->getReferenceCount(), 1);
    holder.reset();
    EXPECT_EQ(deaths, 2);
}

TEST(RefCounting, WeakHandleReadsNullOnceObjectDiesEvenIfSlotIsReused) {
    int deaths = 0;
    eng::Ref<Probe> first(static_cast<Probe*>((new Probe(&deaths))->autorelease()));
    eng::drainAutoreleasePool();
    eng::WeakRef<Probe> weak(first.get());
    EXPECT_EQ(weak.get(), first.get());
    first.reset();
    EXPECT_EQ(weak.get(), nullptr);
    // The freed slot goes to the next object; the old handle must not see it.
    eng::Ref<Probe> second(static_cast<Probe*>((new Probe(&deaths))->autorelease()));
    // Leaves second as the only owner of the new probe.
    eng::drainAutoreleasePool();
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_TRUE(weak.expired());
}

}  // namespace
