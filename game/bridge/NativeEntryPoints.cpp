#include "bridge/NativeEntryPoints.h"

#include "bridge/ADManager.h"
#include "engine/core/log.h"
#include "platform/GamePlatform.h"

std::atomic<int>& microphoneLevel() {
    static std::atomic<int> level{0};
    return level;
}

extern "C" {

void Java_org_lumora_game_ADBannerManager_callback(void*, void*) {
    GamePlatform::runOnMainThread([] { ADManager::bannerCallBack(); });
}

void Java_org_lumora_game_LumoraActivity_cacheRewardDone(void*, void*, uint8_t ready, int32_t count) {
    bool isReady = ready != 0;
    GamePlatform::runOnMainThread([isReady, count] { ADManager::cacheRewardDone(isReady, count); });
}

void Java_org_lumora_game_RecordThread_audioValue(void*, void*, int32_t level) {
    microphoneLevel().store(level, std::memory_order_relaxed);
    ENG_DEBUG("jni", "android: jni:%d", level);
}

}  // extern "C"
