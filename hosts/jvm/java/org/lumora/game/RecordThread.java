package org.lumora.game;

/** The microphone sampler of the app: hands each level to the module. */
public final class RecordThread {
    private RecordThread() {}

    /**
     * One microphone level on the app's scale (about 0 in a quiet room, a few
     * thousand when the player blows). Any thread, as often as sampled.
     */
    public static native void audioValue(int level);
}
