/*
 * Plays the game at random from a seed and reports states that last too long. run() carries out
 * one event at a time through the session's touches, keys and host callbacks, notes it in a ring
 * of the last eight, then lets a few frames pass. Frames go through frame(), which calls watch()
 * to time suspicious states; when one exceeds its limit, stuck() counts it and goes back to the
 * title. The counts and the ring are global so that the crash handlers can reach them.
 */
#include "monkey.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <unistd.h>

#include "bridge/NativeEntryPoints.h"
#include "engine/core/asset_misses.h"
#include "engine/core/log.h"
#include "engine/input/key_code.h"
#include "engine/render/screenshot.h"
#include "engine/render/sprite.h"
#include "engine/scene/director.h"
#include "game_probe.h"
#include "session.h"
#include "shell/GameApplication.h"
#include "shell/HouseTable.h"
#include "shell/StartScene.h"
#include "shell/UpdateLayer.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define LUMORA_MONKEY_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define LUMORA_MONKEY_SANITIZED 1
#endif
#ifdef LUMORA_MONKEY_SANITIZED
#include <sanitizer/common_interface_defs.h>
#endif

namespace monkey {
namespace {

// How long a state may last before the game counts as stuck (virtual
// seconds, in the foreground). Dialogues run up to about 30 s.
constexpr double kSwitchLandsWithin = 5.0;
constexpr double kTouchesBackWithin = 60.0;
constexpr double kTouchesBackWithinDialogue = 120.0;
constexpr double kTitleButtonWithin = 10.0;
constexpr double kPressedPlayLeavesWithin = 5.0;
// Distinct warnings listed at the end.
constexpr size_t kWarningsShown = 20;
// Frames between two drawn ones (five virtual seconds).
constexpr long kDrawEvery = 300;

// What the crash report prints: the counts so far and the last events.
struct Tally {
    long events = 0;
    long stuck = 0;
    // Fixed buffers, so the crash report can read them without touching the heap.
    char recent[8][96] = {};
    // The slot to write next, which is also the oldest entry once the ring is full.
    int next = 0;
};
Tally gTally;

void finalLine(int crashes) {
    char line[160];
    // Formats into a stack buffer and bypasses stdio, since this also runs while the process is
    // crashing.
    const int n = std::snprintf(line, sizeof line, "events: %ld, crashes: %d, stuck: %ld, missing assets: %zu\n",
                                gTally.events, crashes, gTally.stuck, eng::missingAssetCount());
    if (n > 0) (void)!::write(STDOUT_FILENO, line, size_t(n));
}

void reportCrash() {
    static const char kHead[] = "crash after these events:\n";
    (void)!::write(STDOUT_FILENO, kHead, sizeof kHead - 1);
    for (int i = 0; i < 8; ++i) {
        // Starting at `next` lists the events from oldest to newest; slots not yet used are empty
        // and skipped. The event under way is not among them, because run() records it after
        // event() returns.
        const char* e = gTally.recent[(gTally.next + i) % 8];
        if (!*e) continue;
        (void)!::write(STDOUT_FILENO, "  ", 2);
        (void)!::write(STDOUT_FILENO, e, std::strlen(e));
        (void)!::write(STDOUT_FILENO, "\n", 1);
    }
    finalLine(1);
}

[[maybe_unused]] void onSignal(int sig) {
    reportCrash();
    // With the default action back in place, raising the signal again ends the process instead of
    // coming back here.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void installCrashReport() {
#ifdef LUMORA_MONKEY_SANITIZED
    // The sanitizer reports the fault itself, then calls this on its way out.
    __sanitizer_set_death_callback(reportCrash);
#else
    for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGBUS, SIGILL}) std::signal(sig, onSignal);
#endif
}

class Monkey {
public:
    // One seed feeds both the game's random source, through the session, and the draws made here,
    // so the same seed repeats the same choices.
    explicit Monkey(const MonkeyOptions& o) : options_(o), session_(o.seed), rng_(o.seed) {}

    int run();

private:
    // ---- random draws ------------------------------------------------------
    double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
    // Both ends are included, so integer(0, 4) == 0 is a chance of one in five.
    int integer(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    eng::Vec2 anywhere() {
        const eng::Size s = eng::Director::getInstance()->getWinSize();
        // A braced list is evaluated left to right, so x is drawn before y whatever the compiler.
        // Swapping or adding draws changes what a seed replays.
        return {float(real(0, s.width)), float(real(0, s.height))};
    }
    // The centre of a random visible node (what a player aims at), or
    // anywhere.
    eng::Vec2 somewhere() {
        std::vector<eng::Node*> nodes = visibleNodes();
        if (nodes.empty() || integer(0, 4) == 0) return anywhere();
        return worldCentre(nodes[size_t(integer(0, int(nodes.size()) - 1))]);
    }

    // ---- input -------------------------------------------------------------
    void frame() {
        session_.headless().stepFrame();
        // Draw now and then: odd states must not trip the renderer either.
        if (++framesRun_ % kDrawEvery == 0) eng::captureScreen();
        // Runs inside gestures too, so the scene may be replaced between a touch going down and
        // coming up; the gesture carries on regardless.
        watch();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    // The frame in between puts press and release in different frames. The release is followed by
    // the frames that run() steps after the event.
    void tap(eng::Vec2 p) {
        session_.headless().touchBegan(0, p);
        frame();
        session_.headless().touchEnded(0, p);
    }
    void drag(eng::Vec2 from, eng::Vec2 to, int steps) {
        session_.headless().touchBegan(0, from);
        frame();
        for (int i = 1; i <= steps; ++i) {
            // Evenly spaced points that end on `to`: from x = 100 to 200 in 4 steps gives 125,
            // 150, 175 and 200.
            session_.headless().touchMoved(0, from + (to - from) * (float(i) / float(steps)));
            frame();
        }
        session_.headless().touchEnded(0, to);
    }
    void twoFingers() {
        const eng::Vec2 a = somewhere(), b = somewhere();
        session_.headless().touchBegan(0, a);
        frame();
        // The second finger lands one frame after the first.
        session_.headless().touchBegan(1, b);
        const int steps = integer(1, 8);
        const eng::Vec2 da = anywhere() - a, db = anywhere() - b;
        for (int i = 1; i <= steps; ++i) {
            const float t = float(i) / float(steps);
            session_.headless().touchMoved(0, a + da * t);
            session_.headless().touchMoved(1, b + db * t);
            frame();
        }
        // Either finger may lift first; sometimes the system cancels one.
        const bool firstUp = integer(0, 1) == 0;
        // One time in six the finger that leaves first is cancelled instead of lifted. The other
        // one always ends normally, so no touch stays down after the gesture.
        if (integer(0, 5) == 0)
            session_.headless().touchCancelled(firstUp ? 0 : 1, firstUp ? a + da : b + db);
        else
            session_.headless().touchEnded(firstUp ? 0 : 1, firstUp ? a + da : b + db);
        frame();
        session_.headless().touchEnded(firstUp ? 1 : 0, firstUp ? b + db : a + da);
    }
    void back() {
        session_.headless().key(eng::KeyCode::Back, true);
        frame();
        session_.headless().key(eng::KeyCode::Back, false);
    }
    void background() {
        session_.app().applicationDidEnterBackground();
        // Makes watch() return at once, so nothing is timed while the game is away.
        backgrounded_ = true;
        // A callback or a stray touch may come while away.
        const int away = integer(5, 120);
        for (int i = 0; i < away; ++i) {
            if (integer(0, 40) == 0) hostCallback();
            frame();
        }
        session_.app().applicationWillEnterForeground();
        backgrounded_ = false;
        // Marks set before leaving would otherwise count the time away: 120 frames are 2 virtual
        // seconds, a good part of the 5 allowed for a switch.
        restartClocks();
    }
    // Calls the native entry points directly and returns a description for the event log. The JNI
    // environment and class are passed as null, which works only while those functions leave them
    // alone.
    std::string hostCallback() {
        switch (integer(0, 3)) {
            case 0:
                Java_org_lumora_game_ADBannerManager_callback(nullptr, nullptr);
                return "banner shown";
            case 1: {
                const int count = integer(1, 3);
                Java_org_lumora_game_LumoraActivity_cacheRewardDone(nullptr, nullptr, 1, count);
                return "rewarded videos ready: " + std::to_string(count);
            }
            case 2:
                Java_org_lumora_game_LumoraActivity_cacheRewardDone(nullptr, nullptr, 0, 0);
                return "rewarded videos gone";
            default: {
                const int level = integer(0, 120);
                Java_org_lumora_game_RecordThread_audioValue(nullptr, nullptr, level);
                return "microphone " + std::to_string(level);
            }
        }
    }
    // Asks for a house the way the street, the halls and the dialogues do,
    // the ones not yet seen first.
    std::string visit() {
        if (!inRooms()) return "visit (not in the rooms)";
        // The fallback once every house has been seen. It is drawn in either case.
        int target = kAllHouses[integer(0, kAllHouseCount - 1)];
        // Takes the first unseen house in table order. watch() fills visited_ on arrival, so a
        // house that was asked for but not reached comes up again.
        for (int i = 0; i < kAllHouseCount; ++i)
            if (!visited_.count(kAllHouses[i])) {
                target = kAllHouses[i];
                break;
            }
        UpdateLayer::setLoading(target, integer(0, 1) ? 0.0f : 0.3f);
        return "visit house " + std::to_string(target);
    }

    std::string event();

    // ---- stuck states ------------------------------------------------------
    void restartClocks() {
        // A mark of -1 means that its condition does not hold at present.
        switchingSince_ = touchesOffSince_ = titleSince_ = pressedSince_ = -1;
    }
    // Tells how long a condition has held without a break. The first true call sets the mark and
    // gives 0; one that began at 10.0 and still holds at 15.5 gives 5.5. A false call clears the
    // mark, so the next spell starts from zero.
    static double since(double& mark, bool condition, double now) {
        if (!condition) return mark = -1, 0.0;
        if (mark < 0) mark = now;
        return now - mark;
    }
    void watch();
    void stuck(const std::string& what);

    MonkeyOptions options_;
    Session session_;
    std::mt19937_64 rng_;
    bool backgrounded_ = false;
    double switchingSince_ = -1, touchesOffSince_ = -1, titleSince_ = -1, pressedSince_ = -1;
    // Set by stuck() and cleared by run() once the event's frames are over, so the rest of that
    // event cannot report a second hang.
    bool recovering_ = false;
    std::set<int> visited_;
    long warnings_ = 0;
    std::set<std::string> firstWarnings_;  // the first distinct ones, to look into
    long framesRun_ = 0;
};

void Monkey::stuck(const std::string& what) {
    ++gTally.stuck;
    // House 0 is printed when the player is not in the rooms.
    std::printf("stuck: %s (house %d, %.1f s, after event %ld)\n", what.c_str(), inRooms() ? house() : 0,
                session_.now(), gTally.events);
    for (int i = 0; i < 8; ++i) {
        const char* e = gTally.recent[(gTally.next + i) % 8];
        if (*e) std::printf("  %s\n", e);
    }
    // Start over from the title, as a player would by restarting the app.
    recovering_ = true;
    eng::Director::getInstance()->replaceScene(StartScene::createScene(true));
    restartClocks();
}

void Monkey::watch() {
    if (backgrounded_ || recovering_) return;
    const double now = session_.now();
    // Counts a house only after the switch to it has landed.
    if (inRooms() && !switching()) visited_.insert(house());
    if (since(switchingSince_, switching(), now) > kSwitchLandsWithin) return stuck("a house switch never landed");
    // Touches that are off during a switch are left to the switch clock above.
    const bool off = inRooms() && !switching() && !roomAnswersTouches();
    const double offFor = since(touchesOffSince_, off, now);
    // The limit depends on whether a dialogue is open now. Touches off for 70 s pass while it is
    // open, but are reported if they are still off in the first frame after it closes.
    if (offFor > (dialogueOpen() ? kTouchesBackWithinDialogue : kTouchesBackWithin))
        return stuck("the room's touches never came back");
    StartScene* t = title();
    eng::Node* button = t ? t->getPlayButton() : nullptr;
    if (since(titleSince_, t && !button, now) > kTitleButtonWithin) return stuck("the title has no play button");
    // An opacity other than 255 is taken as the sign of a press; Session::playFromTitle waits for
    // 255 before it taps.
    if (since(pressedSince_, t && button && button->getOpacity() != 255, now) > kPressedPlayLeavesWithin)
        return stuck("the pressed play button never left the title");
}

std::string Monkey::event() {
    // Each bound closes a range, so its distance from the one before is the share in percent: 28
    // for taps on nodes, 12 for taps anywhere, and 3 for long presses (58 to 60). What remains
    // from 93 up, 7 percent, goes to house visits.
    const int kind = integer(0, 99);
    char what[96];
    if (kind < 28) {
        const eng::Vec2 p = somewhere();
        tap(p);
        std::snprintf(what, sizeof what, "tap (%.0f, %.0f)", p.x, p.y);
    } else if (kind < 40) {
        const eng::Vec2 p = anywhere();
        tap(p);
        std::snprintf(what, sizeof what, "tap anywhere (%.0f, %.0f)", p.x, p.y);
    } else if (kind < 52) {
        const eng::Vec2 a = somewhere(), b = anywhere();
        const int steps = integer(3, 20);
        drag(a, b, steps);
        std::snprintf(what, sizeof what, "drag (%.0f, %.0f) to (%.0f, %.0f) in %d", a.x, a.y, b.x, b.y, steps);
    } else if (kind < 58) {
        const eng::Vec2 a = anywhere(), b = anywhere();
        // Two moves make this much quicker than the drags above, which take 3 to 20.
        drag(a, b, 2);
        std::snprintf(what, sizeof what, "swipe (%.0f, %.0f) to (%.0f, %.0f)", a.x, a.y, b.x, b.y);
    } else if (kind < 61) {
        const eng::Vec2 p = somewhere();
        session_.headless().touchBegan(0, p);
        frames(integer(30, 120));
        session_.headless().touchEnded(0, p);
        std::snprintf(what, sizeof what, "long press (%.0f, %.0f)", p.x, p.y);
    } else if (kind < 66) {
        back();
        std::snprintf(what, sizeof what, "back");
    } else if (kind < 71) {
        twoFingers();
        std::snprintf(what, sizeof what, "two fingers");
    } else if (kind < 81) {
        const int n = integer(10, 180);
        frames(n);
        std::snprintf(what, sizeof what, "wait %d frames", n);
    } else if (kind < 84) {
        background();
        std::snprintf(what, sizeof what, "background and back");
    } else if (kind < 93) {
        std::snprintf(what, sizeof what, "host: %s", hostCallback().c_str());
    } else {
        std::snprintf(what, sizeof what, "%s", visit().c_str());
    }
    return what;
}

int Monkey::run() {
    eng::setLogSink([this](eng::LogLevel level, const char* tag, const std::string& message) {
        if (level < eng::LogLevel::Warning) return;
        ++warnings_;
        // The set drops repeats and stops growing at the limit, while warnings_ goes on counting
        // them all.
        if (firstWarnings_.size() < kWarningsShown) firstWarnings_.insert(std::string(tag) + ": " + message);
    });
    for (long i = 0; i < options_.events; ++i) {
        const std::string what = event();
        std::snprintf(gTally.recent[gTally.next], sizeof gTally.recent[0], "%ld: %s", i + 1, what.c_str());
        gTally.next = (gTally.next + 1) % 8;
        gTally.events = i + 1;
        // `next` has already moved on, so adding 7 modulo 8 steps back to the entry just written:
        // 0 leads to slot 7.
        if (options_.verbose) std::printf("%s\n", gTally.recent[(gTally.next + 7) % 8]);
        frames(integer(1, 10));
        recovering_ = false;
        // The host's record of calls is for tests; a long run would only grow it.
        if (i % 100 == 0) session_.host().clear();
    }
    // The sink captures `this`, so it must be gone before the Monkey is destroyed.
    eng::setLogSink(nullptr);
    std::printf("houses visited: %zu of %d:", visited_.size(), kAllHouseCount);
    for (int h : visited_) std::printf(" %d", h);
    std::printf("\nwarnings logged: %ld\n", warnings_);
    for (const std::string& w : firstWarnings_) std::printf("  %s\n", w.c_str());
    for (const eng::MissingAsset& miss : eng::missingAssets())
        std::printf("missing %s \"%s\" (%s)\n", eng::assetKindName(miss.kind), miss.name.c_str(), miss.context.c_str());
    const size_t missing = eng::missingAssetCount();
    // finalLine() writes straight to the descriptor, so buffered output has to go out first for
    // the counts to be the last line.
    std::fflush(stdout);
    finalLine(0);
    return gTally.stuck == 0 && missing == 0 ? 0 : 1;
}

}  // namespace

int runMonkey(const MonkeyOptions& options) {
    // Comes before the Monkey is built, because its Session launches the game and a crash there
    // should be reported too.
    installCrashReport();
    Monkey monkey(options);
    return monkey.run();
}

}  // namespace monkey
