// The family tree (house 15): five swaying portraits on the home wall. A tap
// on a portrait opens a framed window with that person as an animated
// figure and their voice; the next tap anywhere closes it.
#pragma once

#include <string>
#include <vector>

#include "engine/core/ref.h"
#include "framework/ButtonMediator.h"
#include "shell/RoomHooks.h"

class SpineNode;

class UI_jiapu : public ButtonMediator, public RoomHooks {
public:
    static constexpr int kPersonCount = 5;
    static constexpr float kWindowSeconds = 0.5f;

    static UI_jiapu* create();

    void onRun() override;
    void initSkeleton();
    void createSkeletonAndClip(const std::string& name);
    // Opens or closes person k's window; k outside 0..4 does nothing (warned).
    void windowShoworHide(int k, bool show);
    bool onTouchBeganVirtual(eng::Touch* touch) override;

    void onEnter() override;
    void onExit() override;

    // ---- for tests and the tour ------------------------------------------------
    int getCurrent() const { return current; }
    // The window (the overlay's second layout), or null.
    eng::Node* getWindow() const;
    // The window is open (its frame shows) or opening.
    bool isWindowOpen() const;
    // Portrait k (a child of the panorama's "touxiang"), or null.
    eng::Node* getPortrait(int k) const;
    SpineNode* getFigure(int k) const;
    const std::vector<std::string>& getVoices() const { return voices; }

protected:
    UI_jiapu() = default;

private:
    // Window child `index`, or null.
    eng::Node* windowChild(int index) const;
    void hideWindowParts();
    void hangPortraits();
    void centreOnFamilyTree();

    std::vector<std::string> voices;
    std::vector<eng::WeakRef<eng::Node>> figures;
    int current = -1;
};
