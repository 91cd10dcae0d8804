// The room overlay (room host tag 11112): the house's own layouts that the
// activity works on (the face, the hall, the puzzle board...). Rebuilt on
// every switch. Up to three layout roots, none when the house has fewer.
#pragma once

#include "engine/core/ref.h"
#include "engine/scene/layer.h"

class GameMain : public eng::Layer {
public:
    // The last overlay built; null once it has gone.
    static eng::WeakRef<GameMain> gameMainInstance;

    // Builds the overlay for GameScene::_houseIndex.
    static GameMain* create();
    bool init() override;

    eng::Node* getMainNode() const { return mainNode.get(); }
    eng::Node* getSecondNode() const { return secondNode.get(); }
    eng::Node* getThirdNode() const { return thirdNode.get(); }
    int getHouse() const { return house_; }

    // Open / close the heroine's eyes on the makeup and spa faces: hide /
    // show the closed-eye pictures in mainNode's "mianbuzawu".
    void Renwuzhengyan();
    void RenwuBiyan();

    eng::WeakRef<eng::Node> mainNode;
    eng::WeakRef<eng::Node> secondNode;
    eng::WeakRef<eng::Node> thirdNode;

protected:
    GameMain() = default;

private:
    void setClosedEyesVisible(bool visible);
    int house_ = 0;
};
