// Neighbour 1's garden (house 11): the swing the player pushes by blowing
// into the microphone. The host samples the microphone while the swing is
// on stage (startAudioRecord / stopAudioRecord) and reports each level
// through the level entry point, which stores it in lowPassResults; the
// swing reads it every frame.
//
// A level above 40 starts a cycle: the first forward swing plays, and the
// loudest band reached meanwhile (above 45, 50, 55, 60: bands 2 to 5) says
// how many forward swings follow, each higher than the last; louder breath
// during them adds more, up to five. Then the swing comes back (return),
// makes a smaller near swing and rests ("daiji"). Five signal bars show the
// band. Two buttons put Vadud or Zidov on the swing (the house is rebuilt).
//
// Room overlay: main layout "null.csb" (the skeleton "linjuhuayuan1" goes
// in at (384, 512)), second layout "huayuan1_lin1.csb" with the bars
// "xinhaoge_chuiqihou", their frame "xinhaoge1_huayuan_lin1", the buttons
// "zidov2_huayuan_lin1" / "vadud1_huayuan_lin1" and the hint
// "qiuqian_tishi_1".
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "framework/ButtonMediator.h"
#include "shell/RoomHooks.h"

class SpineNode;

class UI_qiuqian : public ButtonMediator, public RoomHooks {
public:
    static constexpr int kOpeningScript = 8;
    static constexpr int kBands = 5;
    static constexpr float kTimeScale = 0.8f;
    static constexpr float kAdsAfter = 1.5f;
    static constexpr float kBarDelay = 0.125f;
    static constexpr const char* kSkeleton = "linjuhuayuan1";
    static constexpr const char* kMusic = "rozez_idavezuv1.mp3";
    static constexpr const char* kBars = "xinhaoge_chuiqihou";
    static constexpr const char* kBarFrame = "xinhaoge1_huayuan_lin1";
    static constexpr const char* kZidovButton = "zidov2_huayuan_lin1";
    static constexpr const char* kVadudButton = "vadud1_huayuan_lin1";
    static constexpr const char* kHint = "qiuqian_tishi_1";

    // The swing on stage; null otherwise.
    static eng::WeakRef<UI_qiuqian> qiuqianInstance;
    // Who sits on the swing: -1 Vadud on a visit from the street (with the
    // opening dialogue and ads), 1 Vadud by button, 0 Zidov by button.
    static int girlIndex;
    // The latest microphone level: the atomic the level entry point writes
    // (any thread); read every frame.
    static std::atomic<int>& lowPassResults;

    static UI_qiuqian* create();

    void onRun() override;
    void initScene();
    // Hides (false) or pops in (true) the bars, their frame and the other
    // girl's button.
    void initUI(bool show);
    // The continuation of dialogue 8 (with the hint first) or the start
    // after a rebuild.
    void qiuqianStart(bool hintFirst) override;
    // Hides every signal bar.
    void xinhaoRestore();
    // Rebuilds the house with the girl of girlIndex.
    void changeGirl();
    void createSkeleton(const std::string& name, eng::Node* parent, int z, const eng::Vec2& position);
    void qiuqianMove() {}

    bool onTouchBeganVirtual(eng::Touch* touch) override;
    void update(float dt) override;
    void onEnter() override;
    void onExit() override;

    // The overlay layout that holds the bars and buttons; by default the
    // room overlay's second layout, read when the room starts.
    void setControlsNode(eng::Node* node) { controls_ = node; }
    eng::Node* getControlsNode() const { return controls_.get(); }

    // ---- state (tests and the tour read it) ------------------------------------
    SpineNode* getSwing() const;
    eng::Node* getBars() const { return bars.get(); }
    eng::Node* getOtherGirlButton() const { return otherGirlButton.get(); }
    bool isStarted() const { return started; }
    bool isRising() const { return rising; }
    bool isDetecting() const { return detecting; }
    int getLevel() const { return level; }
    int getTarget() const { return target; }
    const std::vector<std::string>& getForwardNames() const { return forwardNames; }
    const std::string& getIdleName() const { return idleName; }
    // The band of microphone level `a`: 5 above 60, 4 above 55, 3 above 50,
    // 2 above 45, 1 above 40, else 0.
    int bandOf(float a) const;

protected:
    UI_qiuqian() = default;

    std::vector<int> thresholds;
    std::vector<std::string> forwardNames;
    std::vector<std::string> returnNames;
    std::vector<std::string> nearNames;
    std::string idleName;
    eng::WeakRef<eng::Node> swing;
    eng::WeakRef<eng::Node> bars;
    eng::WeakRef<eng::Node> otherGirlButton;
    bool started = false;
    bool rising = false;
    bool detecting = false;
    int level = 0;
    int played = 0;
    int target = 0;
    int extra = 0;
    int completions = 1;

private:
    eng::Node* control(const char* name) const;
    void onSwingComplete();
    void queue(const std::string& name, bool loop = false);
    void endCycle();
    // Bars first..last (0-based) light up 0.125 s from now, unless lit or
    // about to be.
    void lightBars(int first, int last);

    eng::WeakRef<eng::Node> controls_;
};
