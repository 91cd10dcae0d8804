/*
 * Takes a snapshot of the running game as plain values and answers questions about it. probeGame
 * reads the director's scene, the room host and the game data into a GameProbe; the other
 * functions work on that copy alone, so they can be called later without touching the scene. The
 * tap points serve both as coordinates and as the sign that a button shows, because a hidden or
 * missing button is never added.
 */
#include "game_probe.h"

#include <cmath>
#include <cstdio>

#include "bridge/PrintScreen.h"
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

// Adds the rounded world centre of a node that is visible all the way up.
void addButton(GameProbe& p, const char* name, eng::Node* node) {
    if (!node) return;
    // One hidden ancestor is enough to hide the node, so the walk starts at the node itself and
    // goes up to the root.
    for (eng::Node* n = node; n; n = n->getParent())
        if (!n->isVisible()) return;
    const eng::Size& s = node->getContentSize();
    // The centre is taken in the node's own space, so its scale and its parents' positions are
    // applied by the conversion.
    eng::Vec2 c = node->convertToWorldSpace({s.width / 2, s.height / 2});
    p.buttons.emplace_back(name, eng::Vec2(std::round(c.x), std::round(c.y)));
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
        if (button && button->getOpacity() == 255 && button->getScale() >= 1.0f) addButton(p, "play", button);
    }
    // The room host may be set while the title runs, so the title wins and `house` stays 0 then.
    if (GameScene* rooms = GameScene::gameScene.get(); rooms && !p.title) {
        p.house = GameScene::_houseIndex;
        p.switching = rooms->isSwitching;
        eng::Node* room = rooms->getActivity();
        auto* talk = room ? dynamic_cast<UI_duihua*>(room->getChildByTag(UI_duihua::kTag)) : nullptr;
        p.dialogue = talk != nullptr;
        // dynamic_cast on a null room gives null, so no room simply means not ready.
        auto* router = dynamic_cast<ButtonMediator*>(room);
        p.ready = !p.switching && router && router->isTouchEnabled;
        // A finished dialogue can still be attached to the room; it counts as open, but its skip
        // button is no longer offered.
        if (talk && !talk->isFinished()) addButton(p, "skip", talk->getSkipButton());
        if (MenuLayer* menu = rooms->getMenu()) {
            addButton(p, "next", menu->nextButton.get());
            addButton(p, "menu", menu->menuToggle.get());
            addButton(p, "camera", menu->photoItem.get());
        }
    }
    if (scene) {
        if (auto* overlay = dynamic_cast<PrintScreen*>(scene->getChildByTag(PrintScreen::kTag))) {
            p.photo = true;
            addButton(p, "save", overlay->getSaveButton());
            addButton(p, "close", overlay->getCloseButton());
        }
    }
    p.affection = GameData::getInstance()->getYoushanduCount();
    p.coins = GameData::getInstance()->getMoney();
    return p;
}

std::string probeJson(const GameProbe& p) {
    // Only fixed words, booleans and three ints go into the buffer, which stay well below 256
    // characters. The buttons, whose number varies, are appended to the string instead.
    char text[256];
    std::snprintf(text, sizeof text,
                  "{\"title\":%s,\"house\":%d,\"switching\":%s,\"dialogue\":%s,\"ready\":%s,\"affection\":%d,\"coins\":%d",
                  p.title ? "true" : "false", p.house, p.switching ? "true" : "false", p.dialogue ? "true" : "false",
                  p.ready ? "true" : "false", p.affection, p.coins);
    std::string json = text;
    json += p.photo ? ",\"photo\":true" : ",\"photo\":false";
    for (const auto& [name, at] : p.buttons)
        json += ",\"" + name + "\":[" + std::to_string(int(at.x)) + "," + std::to_string(int(at.y)) + "]";
    return json + "}";
}

// `out` is written only on a match and keeps its old value when the result is false.
bool probeTapPoint(const GameProbe& p, const std::string& button, eng::Vec2& out) {
    for (const auto& [name, at] : p.buttons) {
        if (name != button) continue;
        out = at;
        return true;
    }
    return false;
}

bool probeMatches(const GameProbe& p, const std::string& key, const std::string& value) {
    auto flag = [&value](bool b) { return value == (b ? "true" : "false"); };
    if (key == "title") return flag(p.title);
    if (key == "photo") return flag(p.photo);
    // These are the names probeGame passes to addButton; a button added there must be listed here
    // too, or asking for it never matches.
    for (const char* button : {"play", "next", "skip", "menu", "camera", "save", "close"}) {
        if (key != button) continue;
        eng::Vec2 unused;
        return flag(probeTapPoint(p, key, unused));
    }
    if (key == "switching") return flag(p.switching);
    if (key == "dialogue") return flag(p.dialogue);
    if (key == "ready") return flag(p.ready);
    // Numbers are compared as text, so house 16 matches "16" but not "016".
    if (key == "house") return value == std::to_string(p.house);
    if (key == "affection") return value == std::to_string(p.affection);
    return false;
}
