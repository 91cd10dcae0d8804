package org.lumora.game;

import org.lumora.host.HostCalls;

/**
 * The host activity as the game module sees it: every static method the
 * module calls, with the contract's exact name and signature, and the native
 * entry point for rewarded videos.
 *
 * This host records each call (see {@link HostCalls}) where the phone app
 * shows ads, samples the microphone and hands pictures to the gallery. Each
 * method is one line: the test build of a host that lacks a method drops its
 * line.
 */
public final class LumoraActivity {
    private LumoraActivity() {}

    public static void showAdmobJNI() { HostCalls.record(); }
    public static void hideAdmobJNI() { HostCalls.record(); }
    public static void showChartBoostJNI() { HostCalls.record(); }
    public static void showAdmobInterstitialAdJNI() { HostCalls.record(); }
    public static void showMessage() { HostCalls.record(); }
    public static void showCBRewardJNI() { HostCalls.record(); }
    public static void startAudioRecord() { HostCalls.record(); }
    public static void stopAudioRecord() { HostCalls.record(); }
    public static String getSDPictures() { HostCalls.record(); return HostCalls.picturePath(); }
    public static void savePrintScreen() { HostCalls.record(); }
    public static void sharePrintScreen() { HostCalls.record(); }
    public static void sendEmailPrintScreen() { HostCalls.record(); }

    /** Rewarded videos ready: {@code count} of them, {@code ready} when at least one. Any thread. */
    public static native void cacheRewardDone(boolean ready, int count);
}
