// The `lumora` program: the game in a desktop window where there is a
// display, or headless on the virtual clock.
//
//   lumora [desktop options]            the desktop window (the mouse is the finger)
//   lumora --watch [desktop options]    the same, following content/ as it is edited
//                                       (hosts/live; F5 rebuilds the room by hand)
//   lumora --headless [--seconds N] [--play]
//                                       runs the game without a display for N
//                                       virtual seconds (default 5) and prints
//                                       what it asked of the host; --play taps
//                                       the title's play button once it shows
//   lumora --headless --tour DIR        walks every house and writes one
//                                       screenshot per house (hosts/tour.h)
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "bridge/HostBridge.h"
#include "bridge/RecordingHost.h"
#include "engine/core/asset_misses.h"
#include "engine/core/file_utils.h"
#include "engine/core/log.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/storage/key_value_store.h"
#include "headless/headless_host.h"
#include "headless/state_hash.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"
#include "engine/render/sprite.h"
#include "shell/GameApplication.h"
#include "tour.h"
#include "replay.h"
#include "shell/GameScene.h"
#include "shell/StartScene.h"
#ifdef LUMORA_DESKTOP_AVAILABLE
#include "desktop/audio_sdl_mixer.h"
#include "desktop/desktop_host.h"
#include "desktop/desktop_phone_devices.h"
#include "engine/audio/audio_engine.h"
#endif
#ifdef LUMORA_LIVE_ROOM_AVAILABLE
#include "live_room.h"
#endif

namespace {

// The result doubles as the process exit code, so callers can write `return usage(...)`: 0 when
// the help was asked for on stdout, 2 when it goes to stderr after a bad argument.
int usage(FILE* out) {
    std::fprintf(out,
                 "usage: lumora [--headless [--seconds N]] [desktop options]\n"
                 "  (no option)    play in a desktop window (needs a display)\n"
                 "  --headless     run the game without a display and print a summary\n"
                 "  --seconds N    virtual seconds of a headless run (default 5)\n"
                 "  --play         in a headless run, tap the title's play button once it has popped in\n"
                 "  --tour DIR     with --headless: walk every house, write DIR/house-<houseType>.png for each\n"
                 "                 and end with \"missing assets: N\" (exit 0 only when N is 0);\n"
                 "                 --size WxH after --headless sets its window (default 768x1024)\n"
                 "  --replay FILE  with --headless: play a script as the browser test does (hosts/replay.h),\n"
                 "                 --shots DIR takes its frames\n");
#ifdef LUMORA_DESKTOP_AVAILABLE
    std::fprintf(out, "%s", eng::desktopOptionsHelp());
    std::fprintf(out, "  --watch        in the window: regenerate what changes in content/ and rebuild the room\n"
                      "                 (F5 rebuilds it by hand)\n");
#endif
    return out == stdout ? 0 : 2;
}

// The content pack: $LUMORA_CONTENT, else the build tree's.
std::string contentPackDir() {
    const char* content = std::getenv("LUMORA_CONTENT");
    // A variable that is set but empty counts as unset, so the path compiled into the program is
    // used then too.
    return content && *content ? content : LUMORA_CONTENT_DIR;
}
void addContentSearchPath() { eng::FileUtils::addSearchPath(contentPackDir()); }

#ifdef LUMORA_DESKTOP_AVAILABLE
// The scan starts at 1 because argv[0] is the program. strcmp gives 0 on equality, so only a whole
// match counts: "--watch" is found, "--watching" is not.
bool hasArgument(int argc, char** argv, const char* name) {
    for (int i = 1; i < argc; ++i)
        if (!std::strcmp(argv[i], name)) return true;
    return false;
}

// $XDG_DATA_HOME/lumora, else ~/.local/share/lumora.
std::string userDataFolder() {
    // An empty XDG_DATA_HOME is treated like a missing one.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/lumora";
    const char* home = std::getenv("HOME");
    // Without a usable HOME the folder falls under the working directory, as
    // ./.local/share/lumora.
    return std::string(home && *home ? home : ".") + "/.local/share/lumora";
}
#endif

// The title layer while the title runs, else null.
StartScene* runningTitle() {
    // Only the scene's first child is looked at. The empty check has to come before [0], and
    // dynamic_cast turns a first child of another type into null, so callers can use the result as
    // an "is this the title" test.
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    if (!scene || scene->getChildren().empty()) return nullptr;
    return dynamic_cast<StartScene*>(scene->getChildren()[0].get());
}

// The recording host is installed before the app is created, so it is in place for whatever the
// app asks while starting. Locals are destroyed in reverse order, which takes the app down first
// and lets `host` outlive the ScopedHost that points at it.
int runHeadless(double seconds, bool pressPlay) {
    RecordingHost host;
    host.setEcho(true);
    ScopedHost installed(&host);
    eng::HeadlessHost headless;
    std::unique_ptr<GameApplication> app(GameApplication::createFromHost());
    app->applicationDidFinishLaunching();
    if (pressPlay) {
        // The callback keeps no memory of having tapped. It looks up the title and the button
        // afresh each time and returns early unless the button is fully opaque and at full scale.
        headless.setFrameCallback([&headless](uint64_t) {
            StartScene* title = runningTitle();
            eng::Sprite* button = title ? title->getPlayButton() : nullptr;
            // Tap once the pop-in has settled (the breathing has started).
            if (!button || button->getOpacity() != 255 || button->getScale() < 1.0f) return;
            // The centre is given in the button's own coordinates, so a 200x80 button yields (100,
            // 40) before the conversion to world space.
            eng::Vec2 at = button->convertToWorldSpace(
                {button->getContentSize().width / 2, button->getContentSize().height / 2});
            // Began and ended use the same touch id and point within one callback, which makes a
            // tap with no movement.
            headless.touchBegan(0, at);
            headless.touchEnded(0, at);
            std::printf("tapped play at (%.1f, %.1f)\n", at.x, at.y);
        });
    }
    headless.advance(seconds);
    // The summary reads the running scene for the hash and the screen name, so it has to be
    // printed before the director is reset below. The title is tested first; "rooms" is reported
    // only when no title runs and a GameScene is set.
    std::printf("frames=%llu time=%.3f hash=%016llx screen=%s host_calls=%zu missing_assets=%zu\n",
                static_cast<unsigned long long>(headless.getFrameCount()), headless.getTime(),
                static_cast<unsigned long long>(eng::hashSceneState(eng::Director::getInstance()->getRunningScene())),
                runningTitle() ? "title" : GameScene::gameScene.get() ? "rooms" : "other", host.calls().size(),
                eng::missingAssetCount());
    for (const eng::MissingAsset& miss : eng::missingAssets())
        std::printf("missing %s \"%s\" (%s)\n", eng::assetKindName(miss.kind), miss.name.c_str(), miss.context.c_str());
    eng::Director::getInstance()->reset();
    return 0;
}

#ifdef LUMORA_DESKTOP_AVAILABLE
// Options are parsed before anything is created, so a bad one costs only a message and exit code
// 2. Otherwise the result is what desktop.run returned. The callbacks below capture locals by
// reference, so those locals must stay alive while the loop runs.
int runDesktop(int argc, char** argv) {
    eng::DesktopOptions options;
    std::string error;
    if (!eng::parseDesktopOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "lumora: %s\n", error.c_str());
        return usage(stderr);
    }
    // Saved values live in the user's data folder.
    std::string data = userDataFolder();
    eng::FileUtils::setWritablePath(data);
    eng::FileUtils::getWritablePath();  // makes the folder
    // The file-backed store is installed before the app exists, so values read during its start
    // come from store.txt in the data folder.
    eng::KeyValueStore::setInstance(std::make_unique<eng::FileKeyValueStore>(data + "/store.txt"));

    eng::DesktopHost desktop(options);
    // Sound through SDL2_mixer; without an audio device the game runs silent.
    auto sound = std::make_unique<eng::SdlMixerAudioBackend>();
    // A closed device is only reported, and the backend is installed either way. The check must
    // precede the move below, which leaves `sound` null.
    if (!sound->isOpen()) std::fprintf(stderr, "lumora: no sound: %s\n", sound->getLastError().c_str());
    eng::AudioEngine::getInstance()->setBackend(std::move(sound));
    DesktopPhoneDevices devices;
    PhoneStandIn phone([&desktop] { desktop.requestQuit(); }, &devices);
    ScopedHost installed(&phone);
    std::unique_ptr<GameApplication> app(GameApplication::createFromHost());
    desktop.setLifecycleCallbacks([&app] { app->applicationDidEnterBackground(); },
                                  [&app] { app->applicationWillEnterForeground(); });
    desktop.setFrameCallback([&phone](double dt) { phone.tick(dt); });
#ifdef LUMORA_LIVE_ROOM_AVAILABLE
    std::unique_ptr<live::LiveRoom> liveRoom;
    if (hasArgument(argc, argv, "--watch")) {
        liveRoom = std::make_unique<live::LiveRoom>(live::LiveRoom::buildTreeSetup(contentPackDir()));
        // A failed setup does not end the run; the window still opens and the reason goes to
        // stderr.
        if (!liveRoom->ok()) std::fprintf(stderr, "lumora: --watch: %s\n", liveRoom->error().c_str());
        desktop.setWindowTitle(options.title + " (watching content)");
        liveRoom->setOnReload([&] { desktop.setWindowTitle(options.title + " (reloaded " + liveRoom->lastReloadTime() + ")"); });
        // This callback takes the place of the one set above, so phone.tick is repeated here.
        // Without it the phone's timers would stand still while watching.
        desktop.setFrameCallback([&phone, &liveRoom](double dt) {
            phone.tick(dt);
            liveRoom->update();
        });
    }
    desktop.setFunctionKeyCallback([&liveRoom](int key) {
        // The key is the number of the function key, so 5 is F5.
        if (key != 5) return;
        // liveRoom is null unless --watch was given; F5 then goes through the static request
        // instead of a watcher.
        if (liveRoom)
            liveRoom->rebuildNow();
        else
            live::LiveRoom::requestRebuild();  // after a build in another terminal
    });
#else
    if (hasArgument(argc, argv, "--watch")) std::fprintf(stderr, "lumora: this build cannot watch the content\n");
#endif
    // The app is launched from inside run, once the host calls back, and not directly as in
    // runHeadless. The callback hands back no scene of its own.
    int code = desktop.run([&app]() -> eng::Scene* {
        app->applicationDidFinishLaunching();
        return nullptr;
    });
    // Shutdown order: saved values are flushed first, then the audio engine goes, and last the
    // director is reset, all while the app, the phone and the desktop host still exist.
    eng::KeyValueStore::getInstance().flush();
    eng::AudioEngine::destroyInstance();
    if (code == 2) std::fprintf(stderr, "lumora: run with --headless to play without a display\n");
    eng::Director::getInstance()->reset();
    return code;
}
#endif

}  // namespace

int main(int argc, char** argv) {
    bool headless = false;
    bool pressPlay = false;
    std::string tourDir;
    std::string replayScript, shotsDir = ".";
    eng::Size tourWindow{768, 1024};
    double seconds = 5;
    // `i` also advances inside the branches through ++i, which consumes an option's value. The i +
    // 1 < argc tests keep that read within argv.
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--headless")) {
            headless = true;
        } else if (!std::strcmp(argv[i], "--seconds") && i + 1 < argc) {
            char* end = nullptr;
            seconds = std::strtod(argv[++i], &end);
            // strtod leaves `end` at the first character it could not use, so "2.5" passes and
            // "2.5s" is refused. The negated comparison rejects NaN as well as negative numbers.
            if (*end || !(seconds >= 0)) return usage(stderr);
        } else if (!std::strcmp(argv[i], "--tour") && i + 1 < argc) {
            tourDir = argv[++i];
        } else if (headless && !std::strcmp(argv[i], "--size") && i + 1 < argc) {
            // This branch needs --headless to have been seen already, so the order matters:
            // "--headless --size 800x600" sets the tour window, the reverse order does not.
            int w = 0, h = 0;
            char tail = 0;
            // The extra %c catches trailing text: "800x600" converts two fields and passes,
            // "800x600a" converts three and "800" only one, and both are refused. Each side must
            // lie in 1 to 8192.
            if (std::sscanf(argv[++i], "%dx%d%c", &w, &h, &tail) != 2 || w < 1 || h < 1 || w > 8192 || h > 8192)
                return usage(stderr);
            tourWindow = eng::Size(static_cast<float>(w), static_cast<float>(h));
        } else if (!std::strcmp(argv[i], "--replay") && i + 1 < argc) {
            replayScript = argv[++i];
        } else if (!std::strcmp(argv[i], "--shots") && i + 1 < argc) {
            shotsDir = argv[++i];
        } else if (!std::strcmp(argv[i], "--play")) {
            pressPlay = true;
        } else if (!std::strcmp(argv[i], "--help")) {
            return usage(stdout);
        }
        // Anything else may be a desktop option; the desktop parser decides.
    }
    // The search path is added before a mode is chosen, so the tour, the replay, the headless run
    // and the window all read the same pack.
    addContentSearchPath();
    // With several modes given, the tour wins over the replay and the replay over the plain run,
    // so --seconds and --play count only in the last. Without --headless control goes on to the
    // desktop, which parses argv again.
    if (headless && !tourDir.empty()) return runTour(tourDir, tourWindow);
    if (headless && !replayScript.empty()) return runReplay(replayScript, shotsDir);
    if (headless) return runHeadless(seconds, pressPlay);
#ifdef LUMORA_DESKTOP_AVAILABLE
    return runDesktop(argc, argv);
#else
    std::fprintf(stderr, "lumora: this build has no desktop host; use --headless\n");
    return 2;
#endif
}
