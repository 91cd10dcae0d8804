#include "shell/GameScene.h"

#include "engine/core/log.h"
#include "engine/scene/scene.h"

eng::WeakRef<GameScene> GameScene::gameScene;
int GameScene::_houseIndex = 0;
int GameScene::_lastHouseIndex = 0;
int GameScene::selectHouseLastIndex = -1;
bool GameScene::isrefresh = false;
float GameScene::menuOffY = 0.0f;

GameScene* GameScene::create() {
    auto* layer = new GameScene();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

eng::Scene* GameScene::createScene(int house, bool refresh) {
    _houseIndex = house;
    isrefresh = refresh;
    GameScene* host = create();
    eng::Scene* scene = eng::Scene::createWithPhysics();
    ENG_FAIL_IF(!host || !scene, scene, "room host could not be made");
    scene->addChild(host);
    host->scene_ = scene;
    return scene;
}

bool GameScene::init() {
    if (!eng::Layer::init()) return false;
    gameScene = this;
    selectHouseLastIndex = -1;
    return true;
}

GameScene::~GameScene() = default;

eng::Node* GameScene::getMenuLayerNode() {
    GameScene* host = gameScene.get();
    return host ? host->getChildByTag(kMenuTag) : nullptr;
}

bool GameScene::isHomeHouse(int house) {
    static constexpr int kHomeHouses[] = {16, 4, 3, 15, 5, 8};
    for (int h : kHomeHouses)
        if (h == house) return true;
    return false;
}
