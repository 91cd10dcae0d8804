// What the HUD's arrows, its menu column and the dialogue continuations ask
// of the room activity on stage. An activity takes this as a second base and
// overrides the calls it answers; the callers find it with a dynamic_cast on
// the activity layer (tag 11111) or the dialogue's parent, so the shell and
// the dialogue never depend on the rooms' classes. Defaults do nothing.
#pragma once

class RoomHooks {
public:
    // HUD next arrow, houses 4, 3 and 5: leave through the closing dialogue.
    virtual void enterMakeupAndOpenDuihua() {}
    virtual void decodePrintScreenFace() {}
    virtual void enterDressupAndOpenDoorAnimation() {}
    virtual void enterShopAndOpenDuihua() {}
    // HUD menu column in houses 5 and 6: the room's own buttons make way.
    // Also the continuation of dialogue 1 (house 10).
    virtual void funcButtonShow() {}
    virtual void funcButtonHide() {}
    // Dialogue continuations.
    virtual void qiuqianStart(bool hintFirst) {}  // house 11
    virtual void guide(bool first) {}             // house 17
    virtual void duihuaOK() {}                    // house 6
    virtual void faxingMoveIn() {}                // house 7
    virtual void rotationStart() {}               // script 11

    // The flag the room host reads before it acts on the back key. Rooms
    // built on ButtonMediator need not answer (the host reads the router's
    // flag); others (the street) return their own.
    virtual bool* touchEnabledFlag() { return nullptr; }

protected:
    ~RoomHooks() = default;
};
