/*
 * Creates the one GameData on demand and fills it from the key-value store. getInstance publishes
 * the new object first and then runs the init and load steps in a fixed order, so code reached
 * from those steps gets the same object back instead of starting a second load. Replaced instances
 * go into a list, so pointers that callers still hold stay valid. Coins and the launch marker are
 * read, adjusted and written back during that first call.
 */
#include "state/GameData.h"

#include "bridge/ADManager.h"
#include "engine/core/log.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"
#include "engine/render/sprite.h"
#include "platform/GamePlatform.h"

namespace {
GameData* gInstance = nullptr;
// Instances replaced by refreshInstance/discardInstance stay reachable here:
// the store is abandoned, never destroyed.
std::vector<GameData*>& abandoned() {
    // Allocated once and never freed, so no static destructor runs on the list at exit while other
    // code may still use old instances.
    static auto* list = new std::vector<GameData*>();
    return *list;
}
}  // namespace

// The integration strings come from the deployment's settings.
GameData::GameData() : settings_(IntegrationSettings::load()) {}
GameData::~GameData() = default;

GameData* GameData::getInstance() {
    if (gInstance) return gInstance;
    gInstance = new GameData();  // published before loading: the steps below use getInstance
    GameData* data = gInstance;
    data->initDressupData();
    data->initMakeupData();
    data->initZhijiaData();
    data->setGongjuData();
    data->setLaunchTimes();
    // Each list below receives its own copy of these 30 false flags, so unlocking an item in one
    // leaves the others alone.
    std::vector<bool> flags(kUnlockFlagCount, false);
    data->eyeShadowADVector = flags;
    data->hairADVector = flags;
    data->earringADVector = flags;
    data->necklaceADVector = flags;
    data->dressADVector = flags;
    data->shoseADVector = flags;
    data->sethuazhuangADVector(flags);
    return data;
}

// The new instance is already published when getInstance is next called, so its early return skips
// every load step: coins read 0 and the flag lists are empty until a caller sets them.
void GameData::refreshInstance() {
    if (gInstance) abandoned().push_back(gInstance);
    gInstance = new GameData();
}

void GameData::discardInstance() {
    if (gInstance) abandoned().push_back(gInstance);
    gInstance = nullptr;
}

void GameData::initDressupData() {
    // Resets the index and the chosen flag together; setHairIndex(0) alone would leave style 0
    // looking like a deliberate choice.
    clearHairChoice();
    setNecklaceIndex(0);
    setearringIndex(0);
    setDressIndex(0);
    setShoseIndex(0);
}

void GameData::initMakeupData() { MakeUpRender_ = nullptr; }

void GameData::initZhijiaData() {
    setIsLeftRoot(true);
    // Replaces the whole list, dropping the textures held so far and leaving indexes 0 to 4 valid
    // but null.
    leftZhijiaRenders.assign(5, nullptr);
    rightZhijiaRenders.assign(5, nullptr);
}

void GameData::setGongjuData() {
    std::vector<bool> gongju;
    gongju.reserve(kGongjuCount);
    // The keys run from "gongju0" to "gongju24"; one that was never stored reads as false.
    for (int i = 0; i < kGongjuCount; ++i)
        gongju.push_back(GamePlatform::storeGetBool("gongju" + std::to_string(i), false));
    setGongjuVector(gongju);

    // The stored value is true once the game has been launched, whatever the key suggests. It has
    // to be read before the next line overwrites it.
    bool wasLaunched = GamePlatform::storeGetBool("isFirstTimes", false);
    GamePlatform::storeSetBool("isFirstTimes", true);
    GamePlatform::storeFlush();

    // A first launch without saved coins gives 300, a first launch with 50 saved keeps 50, and a
    // later launch with 0 keeps 0.
    int money = GamePlatform::storeGetInt("money", 0);
    // The gift goes only to a first launch; a later balance of 0 stays 0.
    if (!wasLaunched && money == 0) money = kFirstLaunchCoins;
    setMoney(money);
    GamePlatform::storeSetInt("money", getMoney());
    GamePlatform::storeFlush();
}

void GameData::setLaunchTimes() {
    int times = GamePlatform::storeGetInt("launchtimes", 0);
    setLaunchTimes(times);
    GamePlatform::storeSetInt("launchtimes", times);
}

eng::RenderTexture* GameData::getMakeUpRender() { return MakeUpRender_.get(); }
void GameData::setMakeUpRender(eng::RenderTexture* v) { MakeUpRender_ = v; }

void GameData::setRewardLockSprite(eng::Node* node) {
    if (!node || !ADManager::getCacheRewardState()) return;
    if (node->getChildByName("RewardLock")) return;  // one badge per tool
    eng::Sprite* badge = eng::Sprite::create("getfree.png");
    node->addChild(badge);
    // The child inherits the tool's rotation, so a tool turned by 30 gets a badge turned by -30
    // and the two cancel out.
    badge->setRotation(-node->getRotation());  // upright on a rotated tool
    const eng::Size& size = node->getContentSize();
    badge->setPosition(size.width / 2, size.height / 2);
    // The duplicate check above looks for this name; without it, each call would add another
    // badge.
    badge->setName("RewardLock");
    badge->setLocalZOrder(node->getLocalZOrder());
    getInstance()->rewardLockSprites.emplace_back(badge);
}
