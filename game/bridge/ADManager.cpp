/*
 * Passes ad requests to the host through HostBridge and applies to the game what the host reports
 * back. The show and hide calls drop the bridge's result, so an absent host or method goes
 * unnoticed here. In the other direction, bannerCallBack shifts the menu layer and cacheRewardDone
 * records the reward state before running the hooks.
 */
#include "bridge/ADManager.h"

#include "bridge/HostBridge.h"
#include "engine/core/log.h"
#include "platform/GamePlatform.h"
#include "shell/GameScene.h"

bool ADManager::_isRewardCacheDone = false;
int ADManager::rewardCount = 0;

namespace {
ADManager::RewardHookFn gRewardHooks[ADManager::kRewardHookCount] = {};
}

void ADManager::showBanner() {
    ENG_DEBUG("ADManager", "ADManager:showBanner");
    ENG_DEBUG("ADManager", "ADManager:showBanner 29");
    HostBridge::callVoid(HostMethods::showAdmobJNI);
    ENG_DEBUG("ADManager", "ADManager:showBanner 30");
}

void ADManager::hideBanner() {
    ENG_DEBUG("ADManager", "ADManager:hideBanner");
    HostBridge::callVoid(HostMethods::hideAdmobJNI);
}

void ADManager::showCBInterstial() { HostBridge::callVoid(HostMethods::showChartBoostJNI); }
void ADManager::showAmobInterstial() { HostBridge::callVoid(HostMethods::showAdmobInterstitialAdJNI); }
void ADManager::showAlert() { HostBridge::callVoid(HostMethods::showMessage); }
void ADManager::showRewardInterstial() { HostBridge::callVoid(HostMethods::showCBRewardJNI); }

void ADManager::bannerCallBack() {
    // Single-precision, -120 first: the HUD height the banner needs.
    float h = GamePlatform::getWinSize().height;
    // Scales with the window height: 1024 gives -120, 768 gives -90.
    float offset = h * -120.0f;
    offset = offset * (1.0f / 1024.0f);
    eng::Node* menu = GameScene::getMenuLayerNode();
    if (menu) {
        menu->setPositionY(offset);
        ENG_DEBUG("ADManager", "callback if");
    } else {
        ENG_DEBUG("ADManager", "callback else");
    }
    // Stored even without a menu node, so the offset is not lost when no menu exists yet.
    GameScene::menuOffY = offset;
}

void ADManager::cacheRewardDone(bool ready, int count) {
    rewardCount = count;
    if (!ready) {
        ENG_DEBUG("ADManager", "_isRewardCacheDone = false");
        _isRewardCacheDone = false;
        return;
    }
    ENG_DEBUG("ADManager", "_isRewardCacheDone = true :%d", count);
    _isRewardCacheDone = true;
    // The flag and count are already set here, so a hook that reads them sees the new state.
    for (RewardHookFn hook : gRewardHooks) {
        if (hook) hook();
    }
}

void ADManager::setRewardHook(RewardHook slot, RewardHookFn fn) {
    // The slot indexes the array directly, so only 0 to 2 are valid; a null function empties a
    // slot.
    ENG_FAIL_IF(slot < 0 || slot >= kRewardHookCount, , "reward hook slot %d out of range", static_cast<int>(slot));
    gRewardHooks[slot] = fn;
}
