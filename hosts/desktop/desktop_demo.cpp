/*
 * Runs a self-contained scene for checking the desktop host by eye or by script. Its pictures are
 * generated in memory, and touches, key releases and lifecycle changes are printed to stdout.
 * runDesktopDemo parses the options, installs the lifecycle callbacks and passes the host a
 * function that builds the scene. With the script flag, timers on that scene feed synthetic events
 * into SDL's queue, so they take the same route as real input.
 */
#include "desktop/desktop_demo.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "desktop/desktop_host.h"
#include "engine/actions/actions.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener.h"
#include "engine/input/touch.h"
#include "engine/render/draw_node.h"
#include "engine/render/image.h"
#include "engine/render/layer_color.h"
#include "engine/render/loading_bar.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/render/texture_cache.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"

namespace eng {
namespace {

// A 64x64 disc with a soft edge, drawn into an image so no file is needed.
Texture2D* makeDiscTexture() {
    Image* image = Image::create(64, 64);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            // The centre of a 64-pixel grid lies between pixels 31 and 32, hence 31.5.
            const float dx = float(x) - 31.5f, dy = float(y) - 31.5f;
            // Alpha falls from 1 to 0 between 31 and 32 pixels from the centre. Pixel (0, 31) is
            // about 31.5 away, so edge is about 0.5 and its alpha 126; the corners, about 44.5
            // away, clamp to 0.
            const float edge = std::clamp(32.0f - std::sqrt(dx * dx + dy * dy), 0.0f, 1.0f);
            uint8_t* p = image->getData() + (y * 64 + x) * 4;
            // Red falls from 255 to 129 down the rows and green rises from 120 to 183 across the
            // columns, which makes the rotation visible and stays within a byte.
            p[0] = uint8_t(255 - y * 2), p[1] = uint8_t(120 + x), p[2] = 200, p[3] = uint8_t(edge * 255);
        }
    }
    return TextureCache::getInstance()->addImage(*image, "desktop_demo_disc");
}

// --demo-script: pushes a click-drag across the window's centre and the two
// back keys through SDL's queue, so the mapping can be checked without a
// person at the window.
void scheduleScript(Node* owner) {
    // The three timers start at 0.5, 1.0 and 1.2 seconds, so the clicks are queued while the
    // window still has its original size.
    owner->scheduleOnce(
        [](float) {
            int w = 0, h = 0;
            // SDL numbers windows from 1, so this is the first one created. If there is none, the
            // size stays 0x0 and the events are still pushed, at or near the origin.
            SDL_Window* window = SDL_GetWindowFromID(1);
            if (window) SDL_GetWindowSize(window, &w, &h);
            auto push = [](Uint32 type, int x, int y) {
                SDL_Event e{};
                e.type = type;
                if (type == SDL_MOUSEMOTION) {
                    // The button mask marks the motion as made with the left button held, which
                    // makes it a drag rather than a hover.
                    e.motion.x = x, e.motion.y = y, e.motion.state = SDL_BUTTON_LMASK;
                } else {
                    e.button.button = SDL_BUTTON_LEFT, e.button.x = x, e.button.y = y;
                    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
                }
                SDL_PushEvent(&e);
            };
            std::printf("script: window %dx%d\n", w, h);
            push(SDL_MOUSEBUTTONDOWN, w / 2, h / 2);
            // SDL's y grows downwards, so h / 4 is above the centre. In an 800x600 window the drag
            // goes from (400, 300) to (410, 150).
            push(SDL_MOUSEMOTION, w / 2 + 10, h / 4);
            push(SDL_MOUSEBUTTONUP, w / 2 + 10, h / 4);
            push(SDL_MOUSEBUTTONDOWN, 0, 0);  // top-left corner of the window
            push(SDL_MOUSEBUTTONUP, 0, 0);
            // The third key is an ordinary letter, to compare with the two back keys. Only
            // releases are sent, which is what the scene's key listener prints.
            for (SDL_Keycode key : {SDLK_ESCAPE, SDLK_BACKSPACE, SDLK_a}) {
                SDL_Event e{};
                e.type = SDL_KEYUP;
                e.key.keysym.sym = key;
                SDL_PushEvent(&e);
            }
        },
        0.5f, "script");
    // Then a wide window: the tall picture gets bars left and right.
    owner->scheduleOnce(
        [](float) {
            if (SDL_Window* window = SDL_GetWindowFromID(1)) SDL_SetWindowSize(window, 700, 600);
        },
        1.0f, "script-resize");
    // And the lifecycle: focus in, out (background), in (foreground),
    // minimised (background), restored (foreground).
    owner->scheduleOnce(
        [](float) {
            const Uint8 steps[] = {SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_FOCUS_LOST,
                                   SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_MINIMIZED,
                                   SDL_WINDOWEVENT_RESTORED};
            // These are notifications only: the window is not really minimised or restored, so the
            // host's reaction is tested without the window manager.
            for (Uint8 step : steps) {
                SDL_Event e{};
                e.type = SDL_WINDOWEVENT;
                e.window.event = step;
                e.window.windowID = 1;
                SDL_PushEvent(&e);
            }
        },
        1.2f, "script-lifecycle");
}

}  // namespace

Scene* makeDesktopDemoScene() {
    const Size win = Director::getInstance()->getWinSize();
    Scene* scene = Scene::create();
    scene->addChild(LayerColor::create(Color4B(40, 44, 70, 255)));

    DrawNode* frame = DrawNode::create();
    // Drawn exactly along the edges of the logical area, so cropping or bars after a resize are
    // easy to spot.
    frame->drawRect(Vec2(0, 0), Vec2(win.width, win.height), Color4F(1, 0.8f, 0.2f, 1), 6);
    frame->drawSolidCircle(Vec2(win.width / 2, win.height / 2), win.width * 0.3f, Color4F(0.2f, 0.5f, 0.9f, 0.5f));
    frame->drawSegment(Vec2(40, 40), Vec2(win.width - 40, win.height - 40), 4, Color4F(1, 1, 1, 0.8f));
    scene->addChild(frame);

    Texture2D* disc = makeDiscTexture();
    const float xs[] = {0.25f, 0.5f, 0.75f};
    // The three discs share one texture and differ only in shader program, so they can be compared
    // side by side.
    const ShaderProgram programs[] = {ShaderProgram::Normal, ShaderProgram::Gray, ShaderProgram::White};
    for (int i = 0; i < 3; ++i) {
        Sprite* sprite = Sprite::createWithTexture(disc);
        sprite->setPosition(win.width * xs[i], win.height * 0.75f);
        sprite->setScale(1.5f);
        sprite->setShaderProgram(programs[i]);
        // One full turn every two seconds, repeated without end.
        sprite->runAction(RepeatForever::create(RotateBy::create(2.0f, 360)));
        scene->addChild(sprite);
    }

    Image* barImage = Image::create(200, 24);
    for (size_t i = 0; i < barImage->getDataLen(); i += 4) {
        // Each pixel takes four bytes, so i / 4 is the pixel number and its remainder by the width
        // of 200 is the column. Blue therefore varies along the bar: 60 at column 0, 160 at column
        // 100.
        uint8_t* p = barImage->getData() + i;
        p[0] = 90, p[1] = 220, p[2] = uint8_t(60 + (i / 4) % 200), p[3] = 255;
    }
    // Must come before the sprite and the loading bar are made, since both refer to the texture by
    // this key.
    TextureCache::getInstance()->addImage(*barImage, "desktop_demo_bar");
    Sprite* barBack = Sprite::createWithTexture(TextureCache::getInstance()->getTextureForKey("desktop_demo_bar"));
    // A darkened copy at the bar's own position serves as its track, showing where the bar is not
    // yet filled.
    barBack->setColor(Color3B(60, 60, 60));
    barBack->setPosition(win.width / 2, win.height * 0.2f);
    scene->addChild(barBack);
    LoadingBar* bar = LoadingBar::create("desktop_demo_bar");
    bar->setPosition(win.width / 2, win.height * 0.2f);
    scene->addChild(bar);
    // Adds one per call and returns to 0 after 100. The timer belongs to the bar itself, which is
    // why the lambda can hold a plain pointer to it.
    bar->schedule([bar](float) { bar->setPercent(bar->getPercent() >= 100 ? 0 : bar->getPercent() + 1); }, 0,
                  "fill");

    auto* touches = EventListenerTouchOneByOne::create();
    // Leaves a mark that fades for one second and then removes itself, so a long drag does not
    // pile up nodes. The lambda holds the scene as a plain pointer, and the listener using it is
    // registered against that same scene.
    auto dot = [scene](const Vec2& p, const Color4F& c) {
        DrawNode* d = DrawNode::create();
        d->drawDot(p, 10, c);
        scene->addChild(d, 10);
        // The closing nullptr ends the variable argument list; Sequence::create has no other way
        // to know where it stops.
        d->runAction(Sequence::create(FadeOut::create(1.0f), RemoveSelf::create(), nullptr));
    };
    touches->onTouchBegan = [dot](Touch* t, Event*) {
        std::printf("touch began %.1f %.1f\n", double(t->getLocation().x), double(t->getLocation().y));
        dot(t->getLocation(), Color4F(1, 0.3f, 0.3f, 1));
        return true;
    };
    // Moves leave yellow dots but print nothing, which keeps the output to one line for the start
    // and one for the end.
    touches->onTouchMoved = [dot](Touch* t, Event*) { dot(t->getLocation(), Color4F(1, 1, 0.3f, 1)); };
    touches->onTouchEnded = [](Touch* t, Event*) {
        std::printf("touch ended %.1f %.1f\n", double(t->getLocation().x), double(t->getLocation().y));
    };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(touches, scene);
    auto* keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [](KeyCode code, Event*) { std::printf("key released %d\n", int(code)); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(keys, scene);
    return scene;
}

int runDesktopDemo(int argc, const char* const* argv) {
    DesktopOptions options;
    std::string error;
    if (!parseDesktopOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "lumora: %s\n%s", error.c_str(), desktopOptionsHelp());
        // Bad options end the program with code 2 before a host is made.
        return 2;
    }
    // Line buffering sends each message out as it is printed, even when stdout is a pipe, so a
    // script can follow the run live.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    bool script = false;
    // Starts at 1 to skip the program name; the flag may stand anywhere and repeating it changes
    // nothing.
    for (int i = 1; i < argc; ++i) script = script || !std::strcmp(argv[i], "--demo-script");
    DesktopHost host(options);
    host.setLifecycleCallbacks(
        [] { std::printf("background (frame %llu)\n", (unsigned long long)Director::getInstance()->getTotalFrames()); },
        [] { std::printf("foreground (frame %llu)\n", (unsigned long long)Director::getInstance()->getTotalFrames()); });
    // The scene is built inside the callback, not before run is called. script is captured by
    // value, and its timers are attached to the scene before the host receives it.
    return host.run([script] {
        Scene* scene = makeDesktopDemoScene();
        if (script) scheduleScript(scene);
        return scene;
    });
}

}  // namespace eng
