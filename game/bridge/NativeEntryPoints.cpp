/*
 * Receives the host's calls and passes them on to the game. Banner and reward calls go through a
 * CoalescedPost to ADManager on the main thread, while the microphone level is just stored in an
 * atomic for others to read.
 */
#include "bridge/NativeEntryPoints.h"

#include "bridge/ADManager.h"
#include "bridge/CoalescedPost.h"
#include "engine/core/log.h"

std::atomic<int>& microphoneLevel() {
    static std::atomic<int> level{0};
    return level;
}

namespace {

// Both posts live for the whole process (the queue may outlive statics).
CoalescedPost& bannerPost() {
    static auto* post = new CoalescedPost([](uint64_t) { ADManager::bannerCallBack(); });
    return *post;
}

// Only the latest rewarded-video state matters: (ready << 32) | count.
CoalescedPost& rewardPost() {
    static auto* post = new CoalescedPost([](uint64_t state) {
        ADManager::cacheRewardDone((state >> 32) != 0, static_cast<int32_t>(static_cast<uint32_t>(state)));
    });
    return *post;
}

}  // namespace

extern "C" {

void Java_org_lumora_game_ADBannerManager_callback(void*, void*) { bannerPost().post(0); }

void Java_org_lumora_game_LumoraActivity_cacheRewardDone(void*, void*, uint8_t ready, int32_t count) {
    // Ready with count 3 packs to 0x100000003. Casting the count to unsigned first stops a
    // negative one from sign-extending into the ready bit.
    const uint64_t state = (uint64_t{ready != 0} << 32) | static_cast<uint32_t>(count);
    rewardPost().post(state);
}

void Java_org_lumora_game_RecordThread_audioValue(void*, void*, int32_t level) {
    // Relaxed order is enough because the level publishes no other data.
    microphoneLevel().store(level, std::memory_order_relaxed);
    ENG_DEBUG("jni", "android: jni:%d", level);
}

}  // extern "C"
