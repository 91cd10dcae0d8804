package org.lumora.game;

/** The banner's owner in the app: tells the module a banner has appeared. */
public final class ADBannerManager {
    private ADBannerManager() {}

    /** A banner is on screen; the module makes room for it at its next frame. Any thread. */
    public static native void callback();
}
