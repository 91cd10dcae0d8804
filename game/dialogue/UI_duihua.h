// The dialogue player: one conversation as a layer inside the activity that
// opened it (tag 1999). A line shows its speaker figure and bubble and plays
// its voice; lines advance on their timers or on a tap once the bubble has
// grown; the skip button ends at once. At the end the affection meter rises
// by two and the room host runs the script's continuation 0.5 s later,
// unless the player has left or a switch was requested meanwhile.
//
// It takes every touch while it is on screen.
#pragma once

#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/ref.h"
#include "framework/GameMediator.h"

namespace eng {
class Sprite;
}

class UI_duihua : public GameMediator {
public:
    static constexpr int kTag = 1999;
    static constexpr float kContinuationDelay = 0.5f;
    static constexpr float kSwitchDelay = 0.3f;

    // The script (0 to 11) of the conversation built last.
    static int duihuaType;

    // Builds the conversation of `script` as a child of `parent` (tag 1999);
    // it starts when it enters the stage. Null, with a warning, for a null
    // parent or an unknown script.
    static UI_duihua* createDuihuaNode(eng::Node* parent, int script);
    static UI_duihua* create();

    void setCsbStr();
    void initDuihuaContent();
    void duihuaLogic(bool first);
    void duihua(bool first);
    void playerMoveInOrOut(bool in);
    void duihuaMoveInOrOut(bool in);
    void heidiOut();

    bool onTouchBegan(eng::Touch* touch, eng::Event* event) override;
    void onEnter() override;
    void onExit() override;

    // ---- state (read by tests and the tour) ---------------------------------
    int getScript() const { return script_; }
    int getLineIndex() const { return lineIndex; }
    int getLineCount() const { return static_cast<int>(speakerPositions.size()); }
    bool isFinished() const { return finished; }
    bool isBubbleShown() const { return bubbleShown; }
    // The draw <r> (1..3) of the scripts that have one, else 0.
    int getDraw() const { return draw_; }
    eng::Node* getLayoutNode() const { return layoutNode.get(); }
    eng::Sprite* getSkipButton() const;
    const std::string& getCsbStr() const { return csbStr; }

protected:
    UI_duihua() = default;

    bool bubbleShown = false;
    bool finished = false;
    int lineIndex = 0;
    eng::WeakRef<eng::Node> layoutNode;
    eng::WeakRef<eng::Node> skipButton;
    // What is still to show, one entry per line in line order.
    std::vector<eng::Ref<eng::Node>> speakers;
    std::vector<eng::Ref<eng::Node>> bubbles;
    std::vector<std::string> voices;  // "" where a line starts no clip
    std::vector<float> durations;
    std::vector<eng::Vec2> speakerPositions;
    std::string csbStr;

private:
    void finish();
    void startVoice(const std::string& voice);
    void skip();
    eng::Vec2 endPoint() const;

    int script_ = 0;
    int draw_ = 0;
    eng::WeakRef<eng::Node> frame_;
    eng::WeakRef<eng::Node> parentActivity_;
};
