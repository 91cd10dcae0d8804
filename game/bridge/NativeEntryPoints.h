// The three native entry points the host calls, exported with unmangled names
// that follow the Java native-method naming rule for the host classes of
// HostContract.h. The parameters mirror the native calling convention: an
// environment and a class pointer first (unused here), then the Java
// arguments (boolean as one byte, int as 32 bits).
//
// Any thread may call them. The banner and reward calls post their work to
// the main thread, coalesced (CoalescedPost.h: a flood of calls queues one
// post, which applies the latest reward state); the microphone level is one
// atomic store.
#pragma once

#include <atomic>
#include <cstdint>

extern "C" {
void Java_org_lumora_game_ADBannerManager_callback(void* env, void* clazz);
void Java_org_lumora_game_LumoraActivity_cacheRewardDone(void* env, void* clazz, uint8_t ready, int32_t count);
void Java_org_lumora_game_RecordThread_audioValue(void* env, void* clazz, int32_t level);
}

// The latest microphone level sample, on the host's scale. Written from the
// host's recording thread, read by the swing every frame.
std::atomic<int>& microphoneLevel();
