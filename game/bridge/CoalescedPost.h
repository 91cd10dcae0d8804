// Hands an entry point's work to the main thread without letting a host
// that calls fast grow the main-thread queue: while one post waits, later
// calls only replace the value it will read. At most one post is queued
// (two for a moment while one ends), however fast and from however many
// threads the host calls.
#pragma once

#include <atomic>
#include <cstdint>

class CoalescedPost {
public:
    using Apply = void (*)(uint64_t latest);
    explicit CoalescedPost(Apply apply) : apply_(apply) {}
    CoalescedPost(const CoalescedPost&) = delete;
    CoalescedPost& operator=(const CoalescedPost&) = delete;

    // Any thread. `apply` runs on the main thread with the latest value.
    void post(uint64_t value);

private:
    Apply apply_;
    std::atomic<uint64_t> latest_{0};
    std::atomic<bool> posted_{false};
};
