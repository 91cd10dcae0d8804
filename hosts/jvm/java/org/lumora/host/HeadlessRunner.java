package org.lumora.host;

import java.util.ArrayList;
import java.util.List;

/**
 * The game module without a window: loads the library, starts the game
 * (its title scene), steps frames and delivers touches and the back key.
 *
 * The thread that calls {@link #step} is the module's main thread: host
 * calls arrive on it, and touches and keys must come from it too. The entry
 * points ({@code ADBannerManager.callback}, {@code LumoraActivity.cacheRewardDone},
 * {@code RecordThread.audioValue}) may be called from any thread.
 *
 * Points are in the game's window coordinates: origin at the bottom left,
 * y upwards. One game runs per process.
 */
public final class HeadlessRunner implements AutoCloseable {
    /** The frame step: the module asks for 60 frames a second. */
    public static final double FRAME_SECONDS = 1.0 / 60.0;
    /** The back key's code in the module. */
    public static final int KEY_BACK = 6;

    static {
        System.loadLibrary("lumora");
    }

    /** One warning or error the module logged. */
    public record LogLine(int level, String tag, String message) {}

    private static final List<LogLine> log = new ArrayList<>();

    private HeadlessRunner() {}

    /**
     * Runs the game for a while and prints what it asked of the host:
     * {@code java -Djava.library.path=build/jvm -cp build/jvm/lumora-host.jar
     * org.lumora.host.HeadlessRunner [--seconds N] [--tap X,Y@T]...}. The
     * content pack comes from $LUMORA_CONTENT.
     */
    public static void main(String[] args) {
        double seconds = 5;
        List<double[]> taps = new ArrayList<>();
        try {
            for (int i = 0; i < args.length; ++i) {
                if (args[i].equals("--seconds") && i + 1 < args.length) {
                    seconds = Double.parseDouble(args[++i]);
                } else if (args[i].equals("--tap") && i + 1 < args.length) {
                    String[] at = args[++i].split("[,@]");
                    taps.add(new double[] {Double.parseDouble(at[0]), Double.parseDouble(at[1]), Double.parseDouble(at[2])});
                } else {
                    throw new IllegalArgumentException(args[i]);
                }
            }
        } catch (RuntimeException bad) {
            System.err.println("usage: HeadlessRunner [--seconds N] [--tap X,Y@SECONDS]...");
            System.exit(2);
        }
        taps.sort((a, b) -> Double.compare(a[2], b[2]));
        try (HeadlessRunner game = start(768, 1024, System.getenv("LUMORA_CONTENT"), null)) {
            int frames = (int) Math.round(seconds / FRAME_SECONDS);
            int shown = 0;
            for (int frame = 0; frame < frames; ++frame) {
                while (!taps.isEmpty() && taps.get(0)[2] <= frame * FRAME_SECONDS) {
                    double[] tap = taps.remove(0);
                    game.tap((float) tap[0], (float) tap[1]);
                }
                game.step(1);
                List<HostCalls.Call> calls = HostCalls.calls();
                for (; shown < calls.size(); ++shown)
                    System.out.printf("%.3f s  %s%n", (frame + 1) * FRAME_SECONDS, calls.get(shown));
            }
            System.out.printf("%d frames, %d host calls, %d warnings%n", frames, shown, log().size());
        }
    }

    /**
     * Starts the game in a {@code width} x {@code height} window.
     * {@code contentDir} is the content pack's folder; {@code dataDir} keeps
     * the saved values (null keeps them in memory).
     */
    public static HeadlessRunner start(int width, int height, String contentDir, String dataDir) {
        if (!nativeStart(width, height, contentDir, dataDir == null ? "" : dataDir))
            throw new IllegalStateException("the game did not start (see the log)");
        return new HeadlessRunner();
    }

    public void step(int frames) { nativeStep(frames); }

    /** Steps as many frames as fit in {@code seconds}. */
    public void advance(double seconds) { nativeStep((int) Math.round(seconds / FRAME_SECONDS)); }

    /** Steps frames on a thread the JVM does not know (an app whose render thread is native). */
    public void stepOnNativeThread(int frames) { nativeStepOnNativeThread(frames); }

    public void touchDown(float x, float y) { nativeTouch(0, x, y); }
    public void touchMove(float x, float y) { nativeTouch(1, x, y); }
    public void touchUp(float x, float y) { nativeTouch(2, x, y); }

    /** Down, one frame, up. */
    public void tap(float x, float y) {
        touchDown(x, y);
        step(1);
        touchUp(x, y);
    }

    /** Down, one frame, {@code steps} moves each followed by a frame, up. */
    public void drag(float fromX, float fromY, float toX, float toY, int steps) {
        touchDown(fromX, fromY);
        step(1);
        for (int i = 1; i <= steps; ++i) {
            float t = (float) i / steps;
            touchMove(fromX + (toX - fromX) * t, fromY + (toY - fromY) * t);
            step(1);
        }
        touchUp(toX, toY);
    }

    /** The back key: pressed, one frame, released. */
    public void pressBack() {
        nativeKey(KEY_BACK, true);
        step(1);
        nativeKey(KEY_BACK, false);
    }

    /** The app goes to the background (false) or comes back (true). */
    public void setForeground(boolean foreground) { nativeLifecycle(foreground); }

    @Override
    public void close() { nativeStop(); }

    /** The warnings and errors logged so far. */
    public static synchronized List<LogLine> log() { return new ArrayList<>(log); }

    public static synchronized void clearLog() { log.clear(); }

    // Called by the module, on the thread that logged.
    private static synchronized void onModuleLog(int level, String tag, String message) {
        log.add(new LogLine(level, tag, message));
    }

    private static native boolean nativeStart(int width, int height, String contentDir, String dataDir);
    private static native void nativeStep(int frames);
    private static native void nativeStepOnNativeThread(int frames);
    private static native void nativeTouch(int phase, float x, float y);
    private static native void nativeKey(int code, boolean pressed);
    private static native void nativeLifecycle(boolean foreground);
    private static native void nativeStop();
}
