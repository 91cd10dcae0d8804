/*
 * Sets up a scripted entrance: two Spine figures are placed beyond the screen's edges, walked in
 * after a delay and kept moving, while a timer on the room opens the dialogue. onEnter runs onRun,
 * which registers the instance, asks the scene to pan and calls initSkeleton; that builds both
 * figures through makeFigure and moves them with stepIn. Each figure then runs by itself, because
 * finishing one animation queues the next.
 */
#include "neighborhood/UI_chushi.h"

#include "dialogue/UI_duihua.h"
#include "engine/actions/actions.h"
#include "framework/SpineNode.h"
#include "platform/GamePlatform.h"
#include "shell/GameScene.h"

namespace {

constexpr const char* kMoods[] = {"daiji", "gaoxing", "nanguo"};

// Walks from off screen to `to` after `delay` seconds.
void stepIn(eng::Node* figure, float delay, const eng::Vec2& to) {
    // Show comes after the delay, so the figure stays hidden at its start point until it sets off.
    figure->runAction(eng::Sequence::create(eng::DelayTime::create(delay), eng::Show::create(),
                                            eng::EaseBackOut::create(eng::MoveTo::create(0.5f, to))));
}

}  // namespace

UI_chushi* UI_chushi::create() {
    auto* layer = new UI_chushi();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

void UI_chushi::onEnter() {
    onRun();
    ButtonMediator::onEnter();
}

void UI_chushi::onExit() {
    // A newer room may already have registered itself; its entry is left alone.
    if (instance.get() == this) instance = nullptr;
    ButtonMediator::onExit();
}

SpineNode* UI_chushi::getZidov() const { return static_cast<SpineNode*>(zidov_.get()); }
SpineNode* UI_chushi::getRozoz() const { return static_cast<SpineNode*>(rozoz_.get()); }

void UI_chushi::onRun() {
    instance = this;
    if (GameScene* host = GameScene::gameScene.get()) host->bgMove("menlang");
    initSkeleton();
    eng::WeakRef<UI_chushi> self(this);
    runAction(eng::Sequence::create(eng::DelayTime::create(kDialogueAfter), eng::CallFunc::create([self] {
        if (UI_chushi* room = self.get()) UI_duihua::createDuihuaNode(room, 0);
    })));
}

SpineNode* UI_chushi::makeFigure(const char* name) {
    const std::string file = name;
    SpineNode* figure = SpineNode::createWithFile(file + ".json", file + ".atlas", 1.0f);
    eng::Node* layout = getReaderUINode();
    (layout ? layout : this)->addChild(figure);
    figure->setAnchorPoint({0.5f, 0.5f});
    figure->addAnimation(0, "daiji", false);
    // Blends the six ordered pairs of different moods over 0.2 s. Comparing the pointers is
    // enough, since both loops walk the same array.
    for (const char* from : kMoods)
        for (const char* to : kMoods)
            if (from != to) figure->setMix(from, to, 0.2f);
    return figure;
}

void UI_chushi::initSkeleton() {
    SpineNode* zidov = makeFigure("Zidov");
    zidov->update(0);  // the bounds need a pose
    zidov->setPosition(-zidov->getBoundingBox().size.width, 90);
    zidov->update(0);
    zidov->setVisible(false);
    // The listener belongs to the figure, so a strong reference here would keep the figure alive
    // through itself.
    eng::WeakRef<eng::Node> z(zidov);
    zidov->setCompleteListener([z](eng::TrackEntry*) {
        if (auto* f = static_cast<SpineNode*>(z.get())) f->addAnimation(0, kMoods[GamePlatform::randomInt(0, 1)], false);
    });
    stepIn(zidov, 1.0f, {80, 90});
    zidov_ = zidov;

    SpineNode* rozoz = makeFigure("Rozoz");
    rozoz->update(0);
    rozoz->setPosition(rozoz->getBoundingBox().size.width + 768, 70);
    rozoz->update(0);
    rozoz->setVisible(false);
    eng::WeakRef<eng::Node> r(rozoz);
    rozoz->setCompleteListener([r](eng::TrackEntry*) {
        if (auto* f = static_cast<SpineNode*>(r.get())) f->addAnimation(0, kMoods[GamePlatform::randomInt(0, 2)], false);
    });
    // Zidov arrives at 1.0 + 0.5 = 1.5 s, just as the dialogue opens, and Rozoz at 1.2 + 0.5 = 1.7
    // s.
    stepIn(rozoz, 1.2f, {410, 70});
    rozoz_ = rozoz;
}
