/*
 * Runs a play script in two stages: the whole text is parsed and its size checked before the game
 * is built, then the commands run in order against one headless window. The frame lambda is the
 * one place where time advances, so frames and until move the game on while the other commands act
 * between frames. Results come from the game probe, and a failed command is counted without
 * stopping the script. A script that cannot be read, parsed or sized returns 2, which keeps it
 * apart from the 1 of a failed command.
 */
#include "replay.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "bridge/HostBridge.h"
#include "engine/input/key_code.h"
#include "engine/render/screenshot.h"
#include "engine/scene/director.h"
#include "headless/headless_host.h"
#include "phone/game_probe.h"
#include "phone/phone_standin.h"
#include "shell/GameApplication.h"

namespace {

// Argument counts by command.
const std::map<std::string, size_t> kArity = {{"size", 2},   {"frames", 1}, {"until", 3}, {"tap", 2}, {"press", 1},
                                              {"back", 0},   {"expect", 2}, {"shot", 1}};

// Pictures go beside the shots (photo-1.png, ...), where the test finds
// them to compare with what the page downloaded.
class ReplayDevices : public PhoneDevices {
public:
    explicit ReplayDevices(std::string dir) : dir_(std::move(dir)) {}
    // Counts up before use, so the first picture is photo-1.png and no name repeats within a run.
    std::string newPicturePath() override { return dir_ + "/photo-" + std::to_string(++count_) + ".png"; }

private:
    std::string dir_;
    int count_ = 0;
};

// Accepts whole numbers from 0 to 1000000 and leaves `out` untouched otherwise. The empty string
// needs its own test, since strtol stops at its terminator just as it does after a good number;
// "12x" is refused because `end` rests on the x.
bool toInt(const std::string& s, int& out) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end || v < 0 || v > 1000000) return false;
    out = static_cast<int>(v);
    return true;
}

}  // namespace

bool parseReplay(const std::string& text, std::vector<ReplayCommand>& out, std::string& error) {
    out.clear();
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // A '#' cuts the line wherever it stands, so no argument can contain one. Lines left blank
        // are skipped below but still counted, which keeps reported numbers equal to those in the
        // script.
        if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        ReplayCommand c;
        c.line = number;
        if (!(words >> c.op)) continue;
        for (std::string w; words >> w;) c.args.push_back(w);
        auto arity = kArity.find(c.op);
        if (arity == kArity.end()) {
            error = "line " + std::to_string(number) + ": unknown command '" + c.op + "'";
            return false;
        }
        if (c.args.size() != arity->second) {
            error = "line " + std::to_string(number) + ": '" + c.op + "' takes " + std::to_string(arity->second) +
                    " arguments";
            return false;
        }
        out.push_back(std::move(c));
    }
    // Together with the arity check this guarantees that script[0] exists and has two arguments,
    // which runReplay indexes without looking.
    if (out.empty() || out.front().op != "size") {
        error = "the script must start with 'size W H'";
        return false;
    }
    return true;
}

int runReplay(const std::string& scriptPath, const std::string& shotsDir) {
    std::ifstream file(scriptPath);
    std::stringstream text;
    text << file.rdbuf();
    std::vector<ReplayCommand> script;
    std::string error;
    if (!file || !parseReplay(text.str(), script, error)) {
        std::fprintf(stderr, "lumora: %s: %s\n", scriptPath.c_str(), file ? error.c_str() : "cannot be read");
        return 2;
    }
    int w = 0, h = 0;
    if (!toInt(script[0].args[0], w) || !toInt(script[0].args[1], h) || w < 1 || h < 1) {
        std::fprintf(stderr, "lumora: %s: bad size\n", scriptPath.c_str());
        return 2;
    }
    std::error_code ec;
    std::filesystem::create_directories(shotsDir, ec);

    eng::HeadlessHost headless(eng::HeadlessConfig{eng::Size(float(w), float(h))});
    ReplayDevices devices(std::filesystem::absolute(shotsDir, ec).string());
    PhoneStandIn phone([] {}, &devices);
    ScopedHost installed(&phone);
    // The host must be installed by now, because the application is created from it.
    std::unique_ptr<GameApplication> app(GameApplication::createFromHost());
    app->applicationDidFinishLaunching();
    const double step = headless.getConfig().step;
    auto frame = [&] {
        phone.tick(step);  // the page's order: the app around the game first
        headless.stepFrame();
    };

    int failures = 0;
    for (const ReplayCommand& c : script) {
        bool ok = true;
        std::string what = c.op;
        for (const std::string& a : c.args) what += " " + a;
        int n = 0;
        if (c.op == "frames") {
            ok = toInt(c.args[0], n);
            for (int i = 0; ok && i < n; ++i) frame();
        } else if (c.op == "until") {
            ok = toInt(c.args[2], n);
            int ran = 0;
            // The probe is read before each frame, so a value that already matches costs no
            // frames. With N = 3 the loop can stop on the count after the third frame, and the
            // check after it still accepts a match which that frame brought.
            while (ok && !probeMatches(probeGame(), c.args[0], c.args[1]) && ran < n) {
                frame();
                ++ran;
            }
            ok = ok && probeMatches(probeGame(), c.args[0], c.args[1]);
            what += " (" + std::to_string(ran) + " frames)";
        } else if (c.op == "tap") {
            int x = 0, y = 0;
            ok = toInt(c.args[0], x) && toInt(c.args[1], y);
            // Down and up are sent with no frame between them; a script needs a later frames or
            // until to let the game run on.
            headless.touchBegan(0, eng::Vec2(float(x), float(y)));
            headless.touchEnded(0, eng::Vec2(float(x), float(y)));
        } else if (c.op == "press") {
            eng::Vec2 at;
            ok = probeTapPoint(probeGame(), c.args[0], at);
            if (ok) {
                headless.touchBegan(0, at);
                headless.touchEnded(0, at);
                what += " at " + std::to_string(int(at.x)) + "," + std::to_string(int(at.y));
            }
        } else if (c.op == "back") {
            headless.key(eng::KeyCode::Back, true);
            headless.key(eng::KeyCode::Back, false);
        } else if (c.op == "expect") {
            ok = probeMatches(probeGame(), c.args[0], c.args[1]);
        } else if (c.op == "shot") {
            ok = eng::saveScreenshot(shotsDir + "/" + c.args[0] + ".png");
        }
        if (!ok) {
            ++failures;
            what += "   now " + probeJson(probeGame());
        }
        std::printf("%s line %d: %s\n", ok ? "ok  " : "FAIL", c.line, what.c_str());
    }
    eng::Director::getInstance()->reset();
    std::printf("replay: %d failed\n", failures);
    return failures ? 1 : 0;
}
