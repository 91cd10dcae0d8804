#include "platform/GamePlatform.h"

#include "engine/scene/director.h"

eng::Size GamePlatform::getWinSize() { return eng::Director::getInstance()->getWinSize(); }

void GamePlatform::runOnMainThread(std::function<void()> work) {
    eng::Director::getInstance()->runOnMainThread(std::move(work));
}

int GamePlatform::randomInt(int lo, int hi) { return eng::Director::getInstance()->random().randomInt(lo, hi); }
float GamePlatform::randomReal(float lo, float hi) { return eng::Director::getInstance()->random().randomReal(lo, hi); }

