// Ads and rewarded videos: the calls the game makes to the host, and the
// rewarded-video state the host reports back.
#pragma once

class ADManager {
public:
    // At least one rewarded video is ready (set only by the reward entry point).
    static bool _isRewardCacheDone;
    // Rewarded videos the host last reported ready.
    static int rewardCount;

    static void showBanner();
    static void hideBanner();
    static void showCBInterstial();
    static void showAmobInterstial();
    static void showAlert();
    static void showRewardInterstial();

    static bool getCacheRewardState() { return _isRewardCacheDone; }

    // Main-thread work of the banner entry point: make room for the banner
    // below the menu HUD.
    static void bannerCallBack();
    // Main-thread work of the reward entry point.
    static void cacheRewardDone(bool ready, int count);

    // The activities that put reward badges on screen hook in here, so that
    // the bridge does not depend on them. Called in slot order when videos
    // become ready; an empty slot is skipped. Each hook must do nothing when
    // its activity is not on screen.
    enum RewardHook { kMakeupAddRewardIcon, kMakeupListRefresh, kDressupListRefresh, kRewardHookCount };
    using RewardHookFn = void (*)();
    static void setRewardHook(RewardHook slot, RewardHookFn fn);
};
