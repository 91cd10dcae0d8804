// Dragging for activities: when a tool is picked up it is hidden and a
// floating copy of it (the drop icon) follows the finger; when the finger
// lifts the copy flies back onto the tool and the tool reappears.
#pragma once

#include "framework/GameMediator.h"

namespace eng {
class Sprite;
class Texture2D;
}

class DropMediator : public GameMediator {
public:
    // The kind of item list built last (list-building activities write it).
    static unsigned _curListType;

    virtual void onDropEndBegin();
    virtual eng::Sprite* getDropIcon();
    virtual void setDropIcon(eng::Sprite* icon);
    // The tool being dragged. It must be a sprite with a picture for a drag to
    // start.
    virtual eng::Node* getDropTargetNode() { return DropTargetNode_.get(); }
    virtual void setDropTargetNode(eng::Node* n) { DropTargetNode_ = n; }
    virtual eng::Node* getUserDataNode() { return UserDataNode_.get(); }
    virtual void setUserDataNode(eng::Node* n) { UserDataNode_ = n; }
    virtual void onVirtualDropBegin(eng::Touch* touch) {}
    virtual void onVirtualDropMove(eng::Touch* touch) {}
    virtual void onVirtualDropEnd(eng::Touch* touch) {}

    // The three drag steps (the touch router calls them, so do some rooms).
    void onDropBegin(eng::Touch* touch);
    void onDropMove(eng::Touch* touch);
    void onDropEnd(eng::Touch* touch);
    // Makes the drop icon for the current target at `position` (world).
    void addDropIcon(eng::Texture2D* texture, const eng::Vec2& position);
    void onDropEndCallBack();
    // Ends a drag at once: no fly-back, the tool stays hidden.
    void onEndCallBackManural();
    // Forwards a touch to the menu HUD of the room host, if there is one.
    void setMenuLayerTouch(eng::Node* menuLayer, eng::Touch* touch);

    // Sparkle bursts under `parent` at `position`.
    void yanhuaParticleEffect(eng::Node* parent, const eng::Vec2& position, float scale);
    void circleParticleEffect(eng::Node* parent, const eng::Vec2& position, float scale);

    // A drop icon has been made since the layer was built (never cleared).
    bool isDragging() const { return isDragging_; }

protected:
    DropMediator() = default;

private:
    void particleEffect(const std::string& file, eng::Node* parent, const eng::Vec2& position, float scale);

    bool isDragging_ = false;
    eng::WeakRef<eng::Node> DropIcon_;
    eng::WeakRef<eng::Node> DropTargetNode_;
    eng::WeakRef<eng::Node> UserDataNode_;
};
