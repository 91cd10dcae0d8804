/*
 * Connects the host's lifecycle calls to the director and the sound manager. Launching sets the
 * frame interval and puts the title scene on stage. The background and foreground calls form a
 * pair that stops and restarts the animation first, then tells the sound manager.
 */
#include "shell/GameApplication.h"

#include <cstdlib>
#include <ctime>

#include "engine/core/log.h"
#include "engine/scene/director.h"
#include "framework/GameSoundManager.h"
#include "shell/StartScene.h"

GameApplication* GameApplication::createFromHost() {
    ENG_DEBUG("main", "native start: creating the application");
    return new GameApplication();
}

bool GameApplication::applicationDidFinishLaunching() {
    eng::Director* director = eng::Director::getInstance();
    // The libc generator is seeded for any code that still draws from it; the
    // game's own draws use the director's seedable generator.
    ::srand48(static_cast<long>(std::time(nullptr)));
    director->setAnimationInterval(1.0 / 60.0);
    eng::Scene* title = StartScene::createScene(true);
    // If a scene is already on stage when launching is reported, the title replaces it instead of
    // being started as the first scene.
    if (director->getRunningScene())
        director->replaceScene(title);
    else
        director->runWithScene(title);
    return true;
}

void GameApplication::applicationDidEnterBackground() {
    eng::Director::getInstance()->stopAnimation();
    GameSoundManager::getInstance()->DidEnterBackground();
}

void GameApplication::applicationWillEnterForeground() {
    eng::Director::getInstance()->startAnimation();
    GameSoundManager::getInstance()->WillEnterForeground();
}
