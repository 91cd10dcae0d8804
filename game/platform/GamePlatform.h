// The thin layer through which the game reaches the engine's services that
// are not nodes or actions: the window, the main-thread queue, the random
// generator and the key-value store. Keeping them here means a host or an
// engine change touches one file.
#pragma once

#include <functional>
#include <string>

#include "engine/core/geometry.h"

class GamePlatform {
public:
    // The window in points.
    static eng::Size getWinSize();

    // Any thread: runs `work` on the main thread at the start of the next frame.
    static void runOnMainThread(std::function<void()> work);

    // Uniform integer in [lo, hi] and real in [lo, hi) from the engine's one
    // seedable generator.
    static int randomInt(int lo, int hi);
    static float randomReal(float lo, float hi);

    // The engine's key-value store; a missing or mistyped key yields `def`.
    static bool storeGetBool(const std::string& key, bool def);
    static void storeSetBool(const std::string& key, bool value);
    static int storeGetInt(const std::string& key, int def);
    static void storeSetInt(const std::string& key, int value);
    static void storeFlush();
};
