package org.lumora.tests;

import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.LinkedHashMap;
import java.util.List;
import java.util.Map;
import java.util.function.BooleanSupplier;
import java.util.function.Supplier;

import org.lumora.game.ADBannerManager;
import org.lumora.game.LumoraActivity;
import org.lumora.game.RecordThread;
import org.lumora.host.HeadlessRunner;
import org.lumora.host.HostCalls;

/**
 * The module in a real JVM, through the host contract: the Java host's
 * static methods are called by the module, the entry points are called from
 * Java threads. One case per run (one game per process):
 *
 *   java -Djava.library.path=DIR -cp JARS org.lumora.tests.JvmTests CASE
 *
 * The content pack comes from $LUMORA_CONTENT. Exit status 0 when the case
 * passed.
 */
public final class JvmTests {
    private static final String ACTIVITY = "org/lumora/game/LumoraActivity";
    private static final int WIDTH = 768;
    private static final int HEIGHT = 1024;

    private final HeadlessRunner game;

    private JvmTests(HeadlessRunner game) { this.game = game; }

    interface Case {
        void run(JvmTests t) throws Exception;
    }

    private static final Map<String, Case> CASES = new LinkedHashMap<>();
    static {
        CASES.put("title_and_room_ads", JvmTests::titleAndRoomAds);
        CASES.put("rewarded_video_from_a_badge", JvmTests::rewardedVideoFromABadge);
        CASES.put("rewarded_video_from_a_rack_item", JvmTests::rewardedVideoFromARackItem);
        CASES.put("photo_save_share_and_email", JvmTests::photoSaveShareAndEmail);
        CASES.put("entry_points_from_java_threads", JvmTests::entryPointsFromJavaThreads);
        CASES.put("frames_on_a_native_thread", JvmTests::framesOnANativeThread);
        CASES.put("host_method_that_throws", JvmTests::hostMethodThatThrows);
        CASES.put("host_lacking_a_method", JvmTests::hostLackingAMethod);
    }

    public static void main(String[] args) throws Exception {
        if (args.length != 1 || !CASES.containsKey(args[0])) {
            System.err.println("usage: JvmTests CASE, one of " + CASES.keySet());
            System.exit(2);
        }
        String content = System.getenv("LUMORA_CONTENT");
        try (HeadlessRunner game = HeadlessRunner.start(WIDTH, HEIGHT, content, null)) {
            CASES.get(args[0]).run(new JvmTests(game));
        } catch (AssertionError failure) {
            System.err.println("FAILED " + args[0] + ": " + failure.getMessage());
            System.exit(1);
        }
        System.out.println("passed " + args[0]);
    }

    // ---- the cases ---------------------------------------------------------------

    // The ad calls of the title and of house switches, the exit dialog on the
    // title's back key; each arrives on the main thread as LumoraActivity's
    // "()V" method of its name.
    static void titleAndRoomAds(JvmTests t) {
        t.game.advance(0.2);  // the title listens from 0.05 s on
        t.expectCalls("the title starts", "hideAdmobJNI");

        t.game.pressBack();
        t.game.step(1);
        t.expectCalls("the back key on the title", "showMessage");
        check(ModuleProbe.house() == 0, "the back key on the title leaves the title");

        t.enterRooms();
        t.expectCalls("the play button", "showAdmobJNI");

        t.switchTo(15);
        t.game.advance(2.5);
        t.expectCalls("the family tree (banner, interstitial after 2 s)", "hideAdmobJNI", "showAdmobJNI",
                "showChartBoostJNI");

        t.switchTo(5);
        t.game.advance(2.5);
        t.expectCalls("the wardrobe (banner and interstitial 2 s later)", "hideAdmobJNI", "showAdmobJNI",
                "showAdmobInterstitialAdJNI");

        t.switchTo(15);
        t.waitFor("the family tree answers", ModuleProbe::roomAnswers, 10);
        HostCalls.clear();
        t.game.pressBack();
        t.waitFor("the back key leads to the title", () -> ModuleProbe.house() == 0, 2);
        t.game.step(2);
        t.expectCalls("back on the title", "hideAdmobJNI");
    }

    // Videos ready (from another thread) badge the makeup table's locked
    // tools at the next frame; tapping one asks the host for the video.
    static void rewardedVideoFromABadge(JvmTests t) throws Exception {
        t.enterRooms();
        t.switchTo(3);
        t.waitFor("the makeup table answers", ModuleProbe::roomAnswers, 15);
        check(ModuleProbe.rewardBadges() == 0, "no badge before videos are ready");

        onOtherThread(() -> LumoraActivity.cacheRewardDone(true, 3));
        check(ModuleProbe.rewardCount() == 0 && ModuleProbe.rewardBadges() == 0,
                "the reward entry point changed the game off the main thread");
        t.game.step(1);
        check(ModuleProbe.rewardCount() == 3, "rewardCount after the next frame: " + ModuleProbe.rewardCount());
        int badges = ModuleProbe.rewardBadges();
        check(badges > 0, "no badge on the locked tools after videos became ready");

        String tool = "#11111/page3/browbrush9_1";
        t.bringToolOnScreen(tool);
        HostCalls.clear();
        float[] at = ModuleProbe.center(tool);
        t.game.tap(at[0], at[1]);
        t.game.step(2);
        t.expectCalls("a badged tool tapped", "showCBRewardJNI");
        check(ModuleProbe.rewardBadges() == badges - 1,
                "with 3 videos ready only the tapped badge goes: " + ModuleProbe.rewardBadges() + " of " + badges);
    }

    // The makeup rack's hair list: one video ready badges its locked items;
    // tapping one asks for the video and, with one video, every list badge goes.
    static void rewardedVideoFromARackItem(JvmTests t) throws Exception {
        t.enterRooms();
        t.switchTo(3);
        t.waitFor("the makeup table answers", ModuleProbe::roomAnswers, 15);
        float[] box = ModuleProbe.center("#11111/page0/hairbox_makeup");
        check(box != null, "no hair box on the table's first page");
        t.game.tap(box[0], box[1]);
        t.game.advance(0.8);
        check(ModuleProbe.listBadges() == 0, "list badges before any video is ready");

        onOtherThread(() -> LumoraActivity.cacheRewardDone(true, 1));
        t.game.step(1);
        int badges = ModuleProbe.listBadges();
        check(badges > 1, "the hair list's locked items are not badged: " + badges);
        float[] badge = ModuleProbe.listBadge();
        check(badge != null, "no list badge on screen");
        HostCalls.clear();
        t.game.tap(badge[0], badge[1]);
        t.game.step(2);
        t.expectCalls("a badged rack item tapped", "showCBRewardJNI");
        check(ModuleProbe.listBadges() == 0, "with one video every list badge goes: " + ModuleProbe.listBadges() + " left");
    }

    // The photo: opening hides the banner; the first press asks for the path
    // and the picture is written there before the host is asked to save;
    // share and e-mail reuse the file; closing brings the ads back.
    static void photoSaveShareAndEmail(JvmTests t) throws Exception {
        Path folder = Files.createTempDirectory("lumora-photo");
        Path picture = folder.resolve("photo.png");
        HostCalls.setPicturePath(picture.toString());
        try {
            t.enterRooms();
            t.switchTo(15);
            t.waitFor("the family tree answers", ModuleProbe::roomAnswers, 10);
            t.game.advance(2.5);  // its interstitial
            HostCalls.clear();

            t.tapWhenShown("the HUD's toggle", () -> ModuleProbe.hudItem("toggle"));
            t.tapWhenShown("the HUD's photo item", () -> ModuleProbe.hudItem("photo"));
            t.game.advance(0.6);
            t.expectCalls("the photo opens", "hideAdmobJNI");

            t.tapWhenShown("the save button", () -> ModuleProbe.photoButton("save"));
            t.game.advance(0.5);
            t.expectCalls("save", "getSDPictures", "savePrintScreen");
            byte[] png = Files.readAllBytes(picture);
            check(png.length > 8 && (png[0] & 0xff) == 0x89 && png[1] == 'P' && png[2] == 'N' && png[3] == 'G',
                    "the picture at the host's path is not a PNG");
            Files.delete(picture);

            ModuleProbe.sharePhoto();
            t.game.advance(0.5);
            t.tapWhenShown("the e-mail button", () -> ModuleProbe.photoButton("email"));
            t.game.advance(0.5);
            t.expectCalls("share, then e-mail", "sharePrintScreen", "sendEmailPrintScreen");
            check(!Files.exists(picture), "the file was written again for share or e-mail");

            t.tapWhenShown("the close button", () -> ModuleProbe.photoButton("close"));
            t.game.advance(0.5);
            t.expectCalls("the photo closes", "showAdmobJNI", "showChartBoostJNI");
            // The close button sits over the HUD's next arrow: the tap closed the photo only.
            check(ModuleProbe.house() == 15, "the close tap went through to the room: house " + ModuleProbe.house());
        } finally {
            Files.deleteIfExists(picture);
            Files.deleteIfExists(folder);
        }
    }

    // The three entry points called from Java threads while the main thread
    // runs frames: each effect shows once the frames have taken the work.
    static void entryPointsFromJavaThreads(JvmTests t) throws Exception {
        t.enterRooms();
        t.switchTo(3);
        t.waitFor("the makeup table answers", ModuleProbe::roomAnswers, 15);
        float hudY = ModuleProbe.positionY("#11113");
        check(hudY == 0, "the HUD starts at y 0, is at " + hudY);

        onOtherThread(ADBannerManager::callback);
        check(ModuleProbe.positionY("#11113") == 0, "the banner entry point moved the HUD off the main thread");
        t.game.step(1);
        float moved = ModuleProbe.positionY("#11113");
        check(moved == HEIGHT * -120f / 1024f, "the HUD makes room for the banner at the next frame: y " + moved);

        final int[] counts = {1, 4, 0, 2, 5, 3};
        final int lastLevel = 57;
        List<Thread> hosts = new ArrayList<>();
        hosts.add(new Thread(() -> {
            for (int i = 0; i < 50; ++i) ADBannerManager.callback();
        }, "ui"));
        hosts.add(new Thread(() -> {
            for (int i = 0; i < 200; ++i) {
                int c = counts[i % counts.length];
                LumoraActivity.cacheRewardDone(c > 0, c);
            }
            LumoraActivity.cacheRewardDone(true, 3);
        }, "rewards"));
        hosts.add(new Thread(() -> {
            for (int i = 0; i < 5000; ++i) RecordThread.audioValue(i % 3000);
            RecordThread.audioValue(lastLevel);
        }, "record"));
        for (Thread h : hosts) h.start();
        while (hosts.stream().anyMatch(Thread::isAlive)) t.game.step(1);
        for (Thread h : hosts) h.join();
        t.game.step(1);

        check(ModuleProbe.positionY("#11113") == moved, "the HUD stays where the banner put it");
        check(ModuleProbe.rewardCount() == 3 && ModuleProbe.rewardReady(),
                "the last reward report (ready, 3) wins: count " + ModuleProbe.rewardCount());
        check(ModuleProbe.rewardBadges() > 0, "videos are ready and the table's locked tools show no badge");
        check(ModuleProbe.microphoneLevel() == lastLevel,
                "the microphone level is the last one sent: " + ModuleProbe.microphoneLevel());
        check(ModuleProbe.house() == 3 && ModuleProbe.roomAnswers(), "the table goes on answering");
    }

    // Frames stepped on a thread the JVM has never seen: the module attaches
    // it for its host calls, and the calls arrive on it.
    static void framesOnANativeThread(JvmTests t) {
        t.enterRooms();
        HostCalls.clear();
        ModuleProbe.switchHouse(15);
        t.game.stepOnNativeThread(200);
        check(ModuleProbe.house() == 15, "the switch ran on the native thread");
        List<HostCalls.Call> calls = HostCalls.calls();
        check(calls.size() == 3, "the switch's three host calls, got " + calls);
        for (HostCalls.Call c : calls)
            check(c.thread().equals("lumora-main"), "a host call from the native thread arrived on " + c.thread());
        HostCalls.clear();
        t.switchTo(3);
        t.game.advance(1);
        check(HostCalls.calls().stream().allMatch(c -> c.thread().equals("main")),
                "back on the Java main thread: " + HostCalls.calls());
    }

    // A host method that throws: the exception is cleared and logged, the
    // frame returns normally to Java and the next calls still arrive.
    static void hostMethodThatThrows(JvmTests t) {
        t.enterRooms();
        HostCalls.clear();
        HostCalls.failOn("showAdmobJNI");
        HeadlessRunner.clearLog();
        t.switchTo(15);
        t.game.advance(2.5);  // would throw here if the exception were left pending
        t.expectCalls("the family tree with a failing banner", "hideAdmobJNI", "showAdmobJNI", "showChartBoostJNI");
        long logged = HeadlessRunner.log().stream()
                .filter(l -> l.message().contains("showAdmobJNI") && l.message().contains("failed on purpose"))
                .count();
        check(logged == 1, "the exception is logged once per throw, got " + HeadlessRunner.log());
        HostCalls.failNoMore();
    }

    // Run with a LumoraActivity built without showChartBoostJNI: the module
    // skips that call, says so once, and the game goes on.
    static void hostLackingAMethod(JvmTests t) {
        boolean lacks = false;
        try {
            LumoraActivity.class.getMethod("showChartBoostJNI");
        } catch (NoSuchMethodException expected) {
            lacks = true;
        }
        check(lacks, "run this case with the host that lacks showChartBoostJNI on the class path");
        t.enterRooms();
        HostCalls.clear();
        HeadlessRunner.clearLog();
        t.switchTo(15);
        t.game.advance(2.5);
        t.switchTo(3);
        t.game.advance(2.5);
        t.expectCalls("two interstitials skipped", "hideAdmobJNI", "showAdmobJNI", "hideAdmobJNI", "showAdmobJNI");
        long told = HeadlessRunner.log().stream().filter(l -> l.message().contains("showChartBoostJNI")).count();
        check(told == 1, "the missing method is logged once, got " + HeadlessRunner.log());
        t.waitFor("the makeup table answers", ModuleProbe::roomAnswers, 15);
    }

    // ---- steps -------------------------------------------------------------------

    // Taps the title's play button and waits until the home intro is built
    // and has asked for its banner. The calls before the tap are forgotten.
    private void enterRooms() {
        waitFor("the play button pops in", () -> ModuleProbe.playButton() != null, 10);
        HostCalls.clear();
        float[] at = ModuleProbe.playButton();
        game.tap(at[0], at[1]);
        waitFor("the home intro's banner",
                () -> ModuleProbe.house() == 16 && HostCalls.methods().contains("showAdmobJNI"), 5);
    }

    // Requests a switch and waits until the new house is built.
    private void switchTo(int house) {
        game.step(1);
        ModuleProbe.switchHouse(house);
        waitFor("house " + house, () -> ModuleProbe.house() == house && ModuleProbe.center("#11111") != null, 2);
        game.step(1);
    }

    // Waits for a button to show and settle (HUD items fly out), then taps it.
    private void tapWhenShown(String what, Supplier<float[]> button) {
        waitFor(what, () -> button.get() != null, 3);
        game.advance(0.5);
        float[] at = button.get();
        check(at != null, what + " went away");
        game.tap(at[0], at[1]);
        game.step(1);
    }

    // Swipes the makeup table's tool strip until the tool is on screen.
    private void bringToolOnScreen(String tool) {
        for (int i = 0; i < 12; ++i) {
            float[] at = ModuleProbe.center(tool);
            check(at != null, "no tool " + tool);
            if (at[0] > 40 && at[0] < WIDTH - 40) return;
            if (at[0] >= WIDTH - 40)
                game.drag(700, 15, 250, 15, 10);
            else
                game.drag(70, 15, 520, 15, 10);
            game.advance(0.6);
        }
        throw new AssertionError(tool + " never came on screen");
    }

    private void waitFor(String what, BooleanSupplier done, double seconds) {
        for (int frames = (int) (seconds * 60); !done.getAsBoolean(); --frames) {
            if (frames <= 0) throw new AssertionError("timed out waiting for " + what);
            game.step(1);
        }
    }

    // The calls since the last clear are exactly `methods`, each LumoraActivity's
    // method of that name with the contract's signature, on the main thread;
    // then clears.
    private void expectCalls(String when, String... methods) {
        List<HostCalls.Call> calls = HostCalls.calls();
        List<String> names = new ArrayList<>();
        for (HostCalls.Call c : calls) names.add(c.method());
        check(names.equals(List.of(methods)), when + ": expected " + List.of(methods) + ", got " + calls);
        for (HostCalls.Call c : calls) {
            String signature = c.method().equals("getSDPictures") ? "()Ljava/lang/String;" : "()V";
            check(c.className().equals(ACTIVITY) && c.signature().equals(signature), when + ": " + c);
            check(c.thread().equals("main"), when + ": off the main thread: " + c);
        }
        HostCalls.clear();
    }

    private static void onOtherThread(Runnable work) throws InterruptedException {
        Thread thread = new Thread(work, "host");
        thread.start();
        thread.join();
    }

    static void check(boolean ok, String what) {
        if (!ok) throw new AssertionError(what);
    }
}
