#include "game_probe.h"

#include <cmath>
#include <cstdio>

#include "dialogue/UI_duihua.h"
#include "framework/ButtonMediator.h"
#include "engine/render/sprite.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "shell/GameScene.h"
#include "shell/MenuLayer.h"
#include "shell/StartScene.h"
#include "state/GameData.h"

namespace {

// The rounded world centre of a node that is visible all the way up.
bool tapPoint(eng::Node* node, eng::Vec2& out) {
    for (eng::Node* n = node; n; n = n->getParent())
        if (!n->isVisible()) return false;
    if (!node) return false;
    const eng::Size& s = node->getContentSize();
    eng::Vec2 c = node->convertToWorldSpace({s.width / 2, s.height / 2});
    out = eng::Vec2(std::round(c.x), std::round(c.y));
    return true;
}

}  // namespace

GameProbe probeGame() {
    GameProbe p;
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    StartScene* title = scene && !scene->getChildren().empty()
                            ? dynamic_cast<StartScene*>(scene->getChildren()[0].get())
                            : nullptr;
    p.title = title != nullptr;
    if (title) {
        eng::Sprite* button = title->getPlayButton();
        // Tappable once the pop-in has settled.
        if (button && button->getOpacity() == 255 && button->getScale() >= 1.0f) p.hasPlay = tapPoint(button, p.play);
    }
    if (GameScene* rooms = GameScene::gameScene.get(); rooms && !p.title) {
        p.house = GameScene::_houseIndex;
        p.switching = rooms->isSwitching;
        eng::Node* room = rooms->getActivity();
        auto* talk = room ? dynamic_cast<UI_duihua*>(room->getChildByTag(UI_duihua::kTag)) : nullptr;
        p.dialogue = talk != nullptr;
        auto* router = dynamic_cast<ButtonMediator*>(room);
        p.ready = !p.switching && router && router->isTouchEnabled;
        if (talk && !talk->isFinished()) p.hasSkip = tapPoint(talk->getSkipButton(), p.skip);
        if (MenuLayer* menu = rooms->getMenu()) p.hasNext = tapPoint(menu->nextButton.get(), p.next);
    }
    p.affection = GameData::getInstance()->getYoushanduCount();
    p.coins = GameData::getInstance()->getMoney();
    return p;
}

std::string probeJson(const GameProbe& p) {
    char text[320];
    int n = std::snprintf(text, sizeof text,
                          "{\"title\":%s,\"house\":%d,\"switching\":%s,\"dialogue\":%s,\"ready\":%s,\"affection\":%d,\"coins\":%d",
                          p.title ? "true" : "false", p.house, p.switching ? "true" : "false",
                          p.dialogue ? "true" : "false", p.ready ? "true" : "false", p.affection, p.coins);
    auto point = [&](bool has, const char* name, const eng::Vec2& v) {
        if (has && n > 0 && n < int(sizeof text))
            n += std::snprintf(text + n, sizeof text - size_t(n), ",\"%s\":[%d,%d]", name, int(v.x), int(v.y));
    };
    point(p.hasPlay, "play", p.play);
    point(p.hasNext, "next", p.next);
    point(p.hasSkip, "skip", p.skip);
    return std::string(text) + "}";
}

bool probeTapPoint(const GameProbe& p, const std::string& button, eng::Vec2& out) {
    const bool has = button == "play" ? p.hasPlay : button == "next" ? p.hasNext : button == "skip" ? p.hasSkip : false;
    if (has) out = button == "play" ? p.play : button == "next" ? p.next : p.skip;
    return has;
}

bool probeMatches(const GameProbe& p, const std::string& key, const std::string& value) {
    auto flag = [&value](bool b) { return value == (b ? "true" : "false"); };
    if (key == "title") return flag(p.title);
    if (key == "play" || key == "next" || key == "skip") {
        eng::Vec2 unused;
        return flag(probeTapPoint(p, key, unused));
    }
    if (key == "switching") return flag(p.switching);
    if (key == "dialogue") return flag(p.dialogue);
    if (key == "ready") return flag(p.ready);
    if (key == "house") return value == std::to_string(p.house);
    if (key == "affection") return value == std::to_string(p.affection);
    return false;
}
