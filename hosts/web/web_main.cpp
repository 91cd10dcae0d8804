// The game in a web page (see docs/web.md): the engine's frames drawn on a
// canvas, pointer and touch as the one finger, keys and the browser's back
// as the back key, page visibility as background and foreground, Web Audio,
// saved values in the browser, and the phone stand-in drawn over the game.
//
// The page (shell.html) fits the canvas and forwards events to the
// functions exported below; it also offers window.lumora for tests:
// advance(n, key, value) on a manual clock (?clock=manual), state() and
// bench(name, frames).
#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "room_states.h"
#include "bridge/HostBridge.h"
#include "engine/audio/audio_engine.h"
#include "engine/core/file_utils.h"
#include "engine/core/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/key_code.h"
#include "engine/render/renderer.h"
#include "engine/scene/director.h"
#include "phone/game_probe.h"
#include "phone/phone_standin.h"
#include "shell/GameApplication.h"
#include "web_audio.h"
#include "web_devices.h"
#include "web_store.h"

namespace {

constexpr const char* kPackFolder = "/content";  // --preload-file target
constexpr double kMaxFrameSeconds = 0.1;
constexpr double kManualStep = 1.0 / 60.0;

// clang-format off
// A URL parameter into `out` ("" when absent).
EM_JS(void, jsParam, (const char* name, char* out, int capacity), {
    var v = new URLSearchParams(window.location.search).get(UTF8ToString(name)) || "";
    stringToUTF8(v, out, capacity);
});

// Copies the rectangle (x, y, w, h) of the frame onto the canvas, which keeps
// the rest of what it showed.
EM_JS(void, jsPresent, (const uint8_t* pixels, int width, int height, int x, int y, int w, int h), {
    var canvas = Module.canvas;
    if (!Module.lumoraContext) Module.lumoraContext = canvas.getContext("2d", { alpha: false });
    var image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height);
    Module.lumoraContext.putImageData(image, 0, 0, x, y, w, h);
});

// The page's layout for a game window of w x h points; it calls web_resize.
EM_JS(void, jsStartPage, (int w, int h, int manualClock), {
    Module.lumoraPage.start(w, h, !!manualClock);
});

EM_JS(void, jsEnded, (), { Module.lumoraPage.ended(); });
// clang-format on

std::string param(const char* name) {
    char value[64] = {};
    jsParam(name, value, sizeof value);
    return value;
}

struct Page {
    eng::Size win{720, 1280};  // the game's window, points
    bool manualClock = false;
    bool background = false;
    bool ended = false;
    bool touching = false;
    double lastFrameMs = 0;
    std::unique_ptr<eng::Renderer> renderer;
    WebPhoneDevices devices;
    std::unique_ptr<PhoneStandIn> phone;
    std::unique_ptr<ScopedHost> installed;
    std::unique_ptr<GameApplication> app;
    std::string state;  // web_state's answer
};

Page* page() {
    static Page* p = new Page();  // lives as long as the page
    return p;
}

// Sends what the renderer's last frame rewrote to the canvas.
void showFrame(eng::Renderer& r) {
    const uint8_t* pixels = reinterpret_cast<const uint8_t*>(r.getPixels());
    for (const eng::raster::IRect& a : r.getRedrawnAreas())
        jsPresent(pixels, r.getPixelsWide(), r.getPixelsHigh(), a.x0, a.y0, a.x1 - a.x0, a.y1 - a.y0);
}

void present() {
    Page& p = *page();
    if (!p.renderer) return;
    eng::Renderer& r = *p.renderer;
    r.beginFrame();
    r.clear(eng::Color4B(0, 0, 0, 255));
    eng::Director::getInstance()->drawScene(r);
    r.endFrame();
    showFrame(r);
}

void runFrame(double dt) {
    Page& p = *page();
    p.phone->tick(dt);  // the app around the game, then the game
    eng::Director::getInstance()->mainLoop(static_cast<float>(dt));
}

// requestAnimationFrame: one game frame per animation interval.
void onAnimationFrame() {
    Page& p = *page();
    const double now = emscripten_get_now();
    if (p.ended || p.manualClock || p.background || !p.app) {
        p.lastFrameMs = now;
        return;
    }
    const double interval = eng::Director::getInstance()->getAnimationInterval() * 1000.0;
    // A screen faster than the game's rate draws every other time; the
    // millisecond of slack keeps a 60 Hz screen from skipping frames.
    if (now - p.lastFrameMs < interval - 1.0) return;
    const double dt = std::min((now - p.lastFrameMs) / 1000.0, kMaxFrameSeconds);
    p.lastFrameMs = now;
    runFrame(dt);
    present();
}

void quit() {
    Page& p = *page();
    p.ended = true;
    eng::KeyValueStore::getInstance().flush();
    eng::AudioEngine::getInstance()->stopBackgroundMusic();
    eng::AudioEngine::getInstance()->stopAllEffects();
    jsEnded();
}

void startGame() {
    Page& p = *page();
    eng::FileUtils::addSearchPath(kPackFolder);
    eng::FileUtils::setWritablePath(WebKeyValueStore::kFolder);
    eng::KeyValueStore::setInstance(std::make_unique<WebKeyValueStore>());
    eng::AudioEngine::getInstance()->setBackend(std::make_unique<WebAudioBackend>());
    eng::Director::getInstance()->setWinSize(p.win);
    p.phone = std::make_unique<PhoneStandIn>(quit, &p.devices);
    p.installed = std::make_unique<ScopedHost>(p.phone.get());
    p.app.reset(GameApplication::createFromHost());
    p.app->applicationDidFinishLaunching();
    p.lastFrameMs = emscripten_get_now();
    present();
}

eng::Vec2 toPoints(double fx, double fy) {
    const eng::Size& w = page()->win;
    fx = std::clamp(fx, 0.0, 1.0);
    fy = std::clamp(fy, 0.0, 1.0);
    return eng::Vec2(static_cast<float>(fx * w.width), static_cast<float>((1.0 - fy) * w.height));
}

}  // namespace

extern "C" {

// The saved folder is filled: the game may start.
EMSCRIPTEN_KEEPALIVE void web_saved_ready() {
    Page& p = *page();
    jsStartPage(static_cast<int>(p.win.width), static_cast<int>(p.win.height), p.manualClock);
    startGame();
}

// The canvas has w x h pixels for the game's window.
EMSCRIPTEN_KEEPALIVE void web_resize(int w, int h) {
    Page& p = *page();
    if (w < 1 || h < 1) return;
    if (p.renderer && p.renderer->getPixelsWide() == w && p.renderer->getPixelsHigh() == h) return;
    p.renderer = std::make_unique<eng::Renderer>(w, h);
    p.renderer->setPointScale(static_cast<float>(w) / p.win.width);
    // A fresh canvas shows nothing yet: the first frame is drawn and sent whole.
    p.renderer->setReuseUnchanged(true);
    if (p.app) present();
}

// The one finger: kind 0 down, 1 move, 2 up, 3 cancel; (fx, fy) is the
// place on the picture, 0..1 from its top-left corner.
EMSCRIPTEN_KEEPALIVE void web_pointer(int kind, double fx, double fy) {
    Page& p = *page();
    if (!p.app || p.ended || p.background) return;
    eng::EventDispatcher& d = *eng::Director::getInstance()->getEventDispatcher();
    const eng::Vec2 at = toPoints(fx, fy);
    if (kind == 0 && !p.touching) {
        p.touching = true;
        d.dispatchTouchBegan(0, at);
    } else if (kind == 1 && p.touching) {
        d.dispatchTouchMoved(0, at);
    } else if ((kind == 2 || kind == 3) && p.touching) {
        p.touching = false;
        if (kind == 2) d.dispatchTouchEnded(0, at);
        else d.dispatchTouchCancelled(0, at);
    }
}

// The back key (Escape, Backspace, the browser's back).
EMSCRIPTEN_KEEPALIVE void web_back(int pressed) {
    Page& p = *page();
    if (!p.app || p.ended || p.background) return;
    eng::Director::getInstance()->getEventDispatcher()->dispatchKey(eng::KeyCode::Back, pressed != 0);
}

EMSCRIPTEN_KEEPALIVE void web_blow(int held) { page()->devices.setBlowKey(held != 0); }
EMSCRIPTEN_KEEPALIVE void web_mic_sample(double rms) { page()->devices.microphoneSample(rms); }
EMSCRIPTEN_KEEPALIVE void web_mic_refused() { page()->devices.microphoneRefused(); }

// The page was hidden (1) or shown again (0).
EMSCRIPTEN_KEEPALIVE void web_visibility(int hidden) {
    Page& p = *page();
    if (!p.app || p.ended || p.background == (hidden != 0)) return;
    p.background = hidden != 0;
    if (p.background) {
        if (p.touching) web_pointer(3, 0, 0);
        p.app->applicationDidEnterBackground();
        eng::KeyValueStore::getInstance().flush();
    } else {
        p.app->applicationWillEnterForeground();
        p.lastFrameMs = emscripten_get_now();
    }
}

// The page goes away: what is unsaved is saved.
EMSCRIPTEN_KEEPALIVE void web_unload() { eng::KeyValueStore::getInstance().flush(); }

// Manual clock: up to n frames of 1/60 s, ending early once the game
// probe's `key` reads `value` (no key: all n). Returns the frames run.
EMSCRIPTEN_KEEPALIVE int web_advance(int n, const char* key, const char* value) {
    Page& p = *page();
    if (!p.app || p.ended) return 0;
    const std::string k = key ? key : "", v = value ? value : "";
    int ran = 0;
    while (ran < n && (k.empty() || !probeMatches(probeGame(), k, v))) {
        runFrame(kManualStep);
        ++ran;
    }
    present();
    return ran;
}

EMSCRIPTEN_KEEPALIVE const char* web_state() {
    Page& p = *page();
    p.state = probeJson(probeGame());
    return p.state.c_str();
}

// The median time in milliseconds of `frames` frames (update, draw and
// canvas upload) of a benchmark scene ("familytree", "spa"); -1 when the
// scene could not be set up. The game does not go on afterwards.
EMSCRIPTEN_KEEPALIVE double web_bench(const char* name, int frames) {
    Page& p = *page();
    p.ended = true;  // the scene replaces the game
    const std::string which = name ? name : "";
    ::setenv("LUMORA_CONTENT", kPackFolder, 1);  // where the scenes find the pack
    bench::BusyRoom room;
    if (which == "spa") room = bench::spaShowering();
    else if (which == "familytree") room = bench::familyTreeWindowOpen();
    else room.error = "unknown scene";
    if (!room.ok()) {
        ENG_WARN("web", "benchmark \"%s\": %s", which.c_str(), room.error.c_str());
        return -1;
    }
    eng::Renderer renderer(static_cast<int>(p.win.width), static_cast<int>(p.win.height));
    // Total, update, draw and upload of every frame.
    std::vector<double> parts[4];
    for (int i = 0; i < frames; ++i) {
        const double start = emscripten_get_now();
        room.eachFrame();
        eng::Director::getInstance()->mainLoop(static_cast<float>(kManualStep));
        const double updated = emscripten_get_now();
        renderer.beginFrame();
        renderer.clear(eng::Color4B(0, 0, 0, 255));
        eng::Director::getInstance()->drawScene(renderer);
        renderer.endFrame();
        const double drawn = emscripten_get_now();
        showFrame(renderer);  // reuse is off: every frame is sent whole
        const double shown = emscripten_get_now();
        parts[0].push_back(shown - start);
        parts[1].push_back(updated - start);
        parts[2].push_back(drawn - updated);
        parts[3].push_back(shown - drawn);
    }
    room.finish();
    if (parts[0].empty()) return -1;
    double median[4];
    for (int k = 0; k < 4; ++k) {
        std::sort(parts[k].begin(), parts[k].end());
        median[k] = parts[k][parts[k].size() / 2];
    }
    std::printf("web bench %s: median frame %.2f ms (update %.2f, draw %.2f, upload %.2f)\n", which.c_str(), median[0],
                median[1], median[2], median[3]);
    return median[0];
}

}  // extern "C"

int main() {
    Page& p = *page();
    // ?size=WxH picks the game's window in points (phones are taller than
    // 768 x 1024); ?clock=manual leaves the clock to window.lumora.advance.
    int w = 0, h = 0;
    char tail = 0;
    const std::string size = param("size");
    if (!size.empty()) {
        if (std::sscanf(size.c_str(), "%dx%d%c", &w, &h, &tail) == 2 && w >= 64 && h >= 64 && w <= 4096 && h <= 4096)
            p.win = eng::Size(static_cast<float>(w), static_cast<float>(h));
        else
            ENG_WARN("web", "size \"%s\" is not WxH (64..4096); using %dx%d", size.c_str(),
                     static_cast<int>(p.win.width), static_cast<int>(p.win.height));
    }
    p.manualClock = param("clock") == "manual";
    emscripten_set_main_loop(onAnimationFrame, 0, 0);
    webMountSavedFolder();
    return 0;
}
