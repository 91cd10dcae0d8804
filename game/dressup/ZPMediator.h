// The colour wheel control of Rozu's dressing room (house 6): a layer over
// the room (tag 1001) whose user data node is the wheel layout. A drag on
// the wheel "tiaoseban_dress_lin3" turns it by a quarter degree per point
// of (dx + dy) and has the room recolour the dress; a tap on it goes on to
// the HUD; the hub "btn" only clicks. Touches are the rack's while the rack
// shows.
#pragma once

#include <string>
#include <vector>

#include "framework/DropMediator.h"

class DressUpMediator1;

class ZPMediator : public DropMediator {
public:
    static constexpr int kTag = 1001;
    static constexpr float kDegreesPerPoint = 0.25f;
    static constexpr float kTapSlop = 50;

    static ZPMediator* create();

    void onEnter() override;
    void onInit();
    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onTouchMoved(eng::Touch* touch, eng::Event* event) override;
    void onTouchEnded(eng::Touch* touch, eng::Event* event) override;

    virtual void onVlirtualZPTouchBegan(eng::Touch*) {}
    virtual void onVlirtualZPTouchEnd(eng::Touch*) {}
    virtual int getCircleNum() { return CircleNum_; }
    virtual void setCircleNum(int n) { CircleNum_ = n; }
    // The icon lists of the wheel's sectors: kept, never drawn.
    virtual const std::vector<std::string>& getIconListLeftBG() { return iconListLeftBG_; }
    virtual void setIconListLeftBG(const std::vector<std::string>& v) { iconListLeftBG_ = v; }
    virtual const std::vector<std::string>& getIconListLeft() { return iconListLeft_; }
    virtual void setIconListLeft(const std::vector<std::string>& v) { iconListLeft_ = v; }
    virtual const std::vector<std::string>& getIconListRight() { return iconListRight_; }
    virtual void setIconListRight(const std::vector<std::string>& v) { iconListRight_ = v; }

    // The wheel "tiaoseban_dress_lin3" of the user data node, or null.
    eng::Node* getWheel();

protected:
    ZPMediator() = default;

private:
    DressUpMediator1* room() const;

    int CircleNum_ = 6;
    std::vector<std::string> iconListLeftBG_, iconListLeft_, iconListRight_;
    eng::Vec2 touchStart_;
    eng::Vec2 touchPrevious_;
};
