// The base layer of every interactive layer: room activities, the menu HUD,
// the dialogue, the photo overlay. It owns one touch listener and the node
// references the touch router and the activities share.
//
// Every node reference here is weak: a removed node reads null, never
// dangles.
#pragma once

#include "engine/core/ref.h"
#include "engine/input/event.h"
#include "engine/input/event_listener.h"
#include "engine/input/touch.h"
#include "engine/scene/layer.h"

namespace eng {
class Sprite;
}

class GameMediator : public eng::Layer {
public:
    // The layer current for the dialogue player (an activity, or the dialogue
    // while one runs). Reads null once that layer has gone.
    static eng::WeakRef<GameMediator> instance;

    virtual eng::Node* getCallBackNode() { return CallBackNode_.get(); }
    virtual void setCallBackNode(eng::Node* n) { CallBackNode_ = n; }
    virtual eng::Node* getPlayerNode() { return PlayerNode_.get(); }
    virtual void setPlayerNode(eng::Node* n) { PlayerNode_ = n; }
    virtual eng::Node* getClickTargetNode() { return ClickTargetNode_.get(); }
    virtual void setClickTargetNode(eng::Node* n) { ClickTargetNode_ = n; }
    virtual eng::Sprite* getHead();
    virtual void setHead(eng::Sprite* s);
    virtual bool getSwallowTouches() { return SwallowTouches_; }
    // Read once, when the layer enters the stage.
    virtual void setSwallowTouches(bool on) { SwallowTouches_ = on; }
    virtual eng::Node* getReaderUINode() { return ReaderUINode_.get(); }
    virtual void setReaderUINode(eng::Node* n) { ReaderUINode_ = n; }
    virtual void onVirtualEndAction() {}

    // The four touch callbacks of the layer's listener.
    virtual bool onTouchBegan(eng::Touch* touch, eng::Event* event);
    virtual void onTouchMoved(eng::Touch* touch, eng::Event* event) {}
    virtual void onTouchEnded(eng::Touch* touch, eng::Event* event) {}
    virtual void onTouchCancelled(eng::Touch* touch, eng::Event* event);

    void onEnter() override;
    void onExit() override;
    ~GameMediator() override;

    // The listener registered on entering (null while off stage).
    eng::EventListenerTouchOneByOne* getTouchListener() const { return listener_.get(); }

protected:
    GameMediator() = default;

    int reservedInt1 = 0;  // free for subclasses
    int reservedInt2 = 0;

private:
    eng::WeakRef<eng::Node> CallBackNode_;
    eng::WeakRef<eng::Node> PlayerNode_;
    eng::WeakRef<eng::Node> ClickTargetNode_;
    eng::WeakRef<eng::Node> Head_;
    bool SwallowTouches_ = true;
    eng::WeakRef<eng::Node> ReaderUINode_;
    eng::Ref<eng::EventListenerTouchOneByOne> listener_;
};
