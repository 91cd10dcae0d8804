/*
 * Forwards each call straight to an engine singleton: window size, main-thread work and random
 * draws go to the director, stored values to the key-value store. It keeps no state of its own and
 * looks the singleton up on every call.
 */
#include "platform/GamePlatform.h"

#include "engine/scene/director.h"
#include "engine/storage/key_value_store.h"

eng::Size GamePlatform::getWinSize() { return eng::Director::getInstance()->getWinSize(); }

void GamePlatform::runOnMainThread(std::function<void()> work) {
    eng::Director::getInstance()->runOnMainThread(std::move(work));
}

int GamePlatform::randomInt(int lo, int hi) { return eng::Director::getInstance()->random().randomInt(lo, hi); }
float GamePlatform::randomReal(float lo, float hi) { return eng::Director::getInstance()->random().randomReal(lo, hi); }

bool GamePlatform::storeGetBool(const std::string& key, bool def) {
    return eng::KeyValueStore::getInstance().getBoolForKey(key, def);
}
void GamePlatform::storeSetBool(const std::string& key, bool value) {
    eng::KeyValueStore::getInstance().setBoolForKey(key, value);
}
int GamePlatform::storeGetInt(const std::string& key, int def) {
    return eng::KeyValueStore::getInstance().getIntegerForKey(key, def);
}
void GamePlatform::storeSetInt(const std::string& key, int value) {
    eng::KeyValueStore::getInstance().setIntegerForKey(key, value);
}
// The setters above do not flush, so a caller that wants it done at a given moment has to call
// this itself.
void GamePlatform::storeFlush() { eng::KeyValueStore::getInstance().flush(); }
