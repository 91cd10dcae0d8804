#include "framework/GameMediator.h"

#include "engine/core/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/render/sprite_frame.h"
#include "engine/render/texture.h"
#include "engine/render/sprite.h"
#include "engine/scene/director.h"

eng::WeakRef<GameMediator> GameMediator::instance;

GameMediator::~GameMediator() = default;

eng::Sprite* GameMediator::getHead() { return static_cast<eng::Sprite*>(Head_.get()); }
void GameMediator::setHead(eng::Sprite* s) { Head_ = s; }

bool GameMediator::onTouchBegan(eng::Touch*, eng::Event*) { return false; }

void GameMediator::onTouchCancelled(eng::Touch*, eng::Event*) { ENG_DEBUG("GameMediator", "62"); }

void GameMediator::onEnter() {
    auto* listener = eng::EventListenerTouchOneByOne::create();
    // Each callback holds the layer: a handler may remove it from the scene.
    listener->onTouchBegan = [this](eng::Touch* t, eng::Event* e) {
        eng::Ref<GameMediator> keep(this);
        return onTouchBegan(t, e);
    };
    listener->onTouchMoved = [this](eng::Touch* t, eng::Event* e) {
        eng::Ref<GameMediator> keep(this);
        onTouchMoved(t, e);
    };
    listener->onTouchEnded = [this](eng::Touch* t, eng::Event* e) {
        eng::Ref<GameMediator> keep(this);
        onTouchEnded(t, e);
    };
    listener->onTouchCancelled = [this](eng::Touch* t, eng::Event* e) {
        eng::Ref<GameMediator> keep(this);
        onTouchCancelled(t, e);
    };
    // Re-entering the stage must not leave two listeners on one layer.
    if (listener_) eng::Director::getInstance()->getEventDispatcher()->removeEventListener(listener_.get());
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    listener->setSwallowTouches(getSwallowTouches());
    listener_ = listener;
    eng::Layer::onEnter();
}

void GameMediator::onExit() {
    // The dialogue player must never reach a layer that has left the stage.
    if (instance.get() == this) instance = nullptr;
    eng::Layer::onExit();
}
