// Shared pieces of the item-list tests: an activity that records the list
// hooks it hears, template pictures of a given size, and the lift state of
// the lists put back before and after every test.
#pragma once

#include <string>
#include <vector>

#include "dressup/GameListIconMediator.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "framework/ButtonMediator.h"
#include "framework/GameOther.h"

// Hears the five list hooks; each becomes "kind:num" in `events`.
class ListProbeRoom : public ButtonMediator {
public:
    static ListProbeRoom* create() {
        auto* room = new ListProbeRoom();
        room->init();
        room->autorelease();
        return room;
    }
    void onListClick(eng::Sprite* image, int num) override { note("click", image, num); }
    void onTouchListBegan(eng::Sprite* image, eng::Touch*, int num) override { note("lift", image, num); }
    void onBeginTouch(eng::Sprite* image, eng::Touch*, int num) override { note("begin", image, num); }
    void onMoveTouch(eng::Touch*, eng::Sprite* image, int num) override { note("move", image, num); }
    void onEndTouch(eng::Touch*, eng::Sprite* image, int num) override { note("end", image, num); }

    // The events without repeated moves ("move:3" once per run of moves).
    std::vector<std::string> summary() const {
        std::vector<std::string> out;
        for (const std::string& e : events)
            if (out.empty() || out.back() != e || e.rfind("move:", 0) != 0) out.push_back(e);
        return out;
    }

    std::vector<std::string> events;
    std::vector<eng::Sprite*> images;  // the image passed with each event

private:
    void note(const char* kind, eng::Sprite* image, int num) {
        events.push_back(std::string(kind) + ":" + std::to_string(num));
        images.push_back(image);
    }
};

// A picture of w x h points named `name`, as the builders make templates.
inline eng::Sprite* listTemplate(const std::string& name, int w, int h) {
    eng::Sprite* sprite = eng::Sprite::createWithTexture(eng::Texture2D::create(w, h));
    sprite->setName(name);
    return sprite;
}

inline void resetListLift() {
    GameOther::listSpriteFrameMap.clear();
    GameOther::listTouchingNode = nullptr;
}
