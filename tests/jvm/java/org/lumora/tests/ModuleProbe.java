package org.lumora.tests;

/**
 * What the tests look at in the running game. Main thread, between frames.
 * Paths name nodes from the running scene: segments separated by '/', each a
 * node name or '#' and a tag, matched among the children first, then among
 * all descendants breadth first.
 */
final class ModuleProbe {
    private ModuleProbe() {}

    /** The node's centre in window points, or null when there is no such node. */
    static native float[] center(String path);
    /** The title's play button's centre once it has popped in, else null. */
    static native float[] playButton();
    /** The centre of the HUD's "toggle", "photo" or "next" while it is shown, else null. */
    static native float[] hudItem(String which);
    /** The centre of the photo overlay's "close", "save" or "email" button while shown, else null. */
    static native float[] photoButton(String which);
    /** Asks for the photo to be shared (the share mode has no button). */
    static native void sharePhoto();
    /** Visible with all its ancestors, and on stage. */
    static native boolean isShown(String path);
    /** The node's y position in its parent, NaN when there is no such node. */
    static native float positionY(String path);
    /** The animation on track 0 of the skeleton at {@code path}, or null. */
    static native String animation(String path);
    /** The house the room host shows, 0 when it is not on stage (the title). */
    static native int house();
    /** The room's activity answers touches and no switch is in progress. */
    static native boolean roomAnswers();
    /** Requests a house switch, as the street and the arrows do. */
    static native void switchHouse(int house);
    /** Reward badges on screen (tools and list icons). */
    static native int rewardBadges();
    /** Reward badges on list icons. */
    static native int listBadges();
    /** The centre of a list badge on screen, or null. */
    static native float[] listBadge();
    static native int rewardCount();
    static native boolean rewardReady();
    static native int microphoneLevel();
}
