// One item list of a clothes rack: which icons it shows, which of its items a
// reward badge can lock, and how it is built, slid into view and badged.
// The makeup table and every rack room (RackMediator) build their lists
// through this, each with its own RackItems rows.
//
//   RackList::clearRegistries();
//   ListMediator* list = RackList::build(items, style, listArea, room);
//   listArea->removeChildByTag(RackList::kListTag);
//   listArea->addChild(list, 0, RackList::kListTag);
//   RackList::slideIn(room, listArea, list, style, takePending, onReady);
//   ... onListClick: if (RackList::takeBadge(image, items, num)) return;
//
// Main thread only.
#pragma once

#include <functional>
#include <string>
#include <vector>

class ButtonMediator;
class GameData;
class ListMediator;
namespace eng {
class Node;
class Sprite;
}

// The items of one list.
struct RackItems {
    int count = 0;
    // Item i's icon: this format with i + iconOffset.
    std::string iconFormat;
    int iconOffset = 1;
    // Item 0's icon when item 0 means "none" ("x.png"); empty: the format.
    std::string noneIcon;
    // The items a reward badge can lock, and the store's flags that say
    // which of them are unlocked (null: the list has no badges).
    std::vector<int> locked;
    std::vector<bool> GameData::*unlockFlags = nullptr;

    std::string iconFile(int i) const;
    bool isLockable(int i) const;
    // Lockable and not unlocked yet (an index past the flags counts as
    // unlocked: it can never be recorded).
    bool isLocked(int i) const;
};

// How a room's lists look and move.
struct RackListStyle {
    std::string background;  // initSprite's bgFile and frameFile ("" none)
    std::string frame;
    bool cellTouchMode = false;  // items are dragged out of the list
    // A list slides from its end to its start only with more items than
    // this; a shorter one stays where it is, unscrollable.
    int slideAbove = 0;
    // runSlideEnd starts from the list's height (true) or from 0.
    bool slideFromHeight = true;
    // Reward badges, and the store's icon and badge registries; false: the
    // list never touches the registries.
    bool rewardBadges = false;
};

class RackList {
public:
    static constexpr int kListTag = 100;  // the list in its list area
    static constexpr float kSlideDelay = 0.02f;
    static constexpr float kMovesAfter = 0.5f;  // moves come on this long after the slide starts

    // Releases and empties the store's listIconNodes and listRewardSprites.
    static void clearRegistries();
    // Icons for every item (with rewardBadges: badged where locked while a
    // rewarded video is ready, and registered in listIconNodes), owned by
    // `owner`, in a new list
    // the size of `area` with moves off. The caller adds it (tag kListTag).
    // Never null; an icon whose picture is missing stays empty (reported).
    static ListMediator* build(const RackItems& items, const RackListStyle& style, eng::Node* area,
                               ButtonMediator* owner);
    // Shows the far end, then (after kSlideDelay, if `takePending` still
    // answers true) slides to the start; kMovesAfter later turns moves on and
    // calls `onReady`. A list too short to slide only gets its moves left
    // off. The actions run on `runner`; a list that was replaced meanwhile is
    // left alone.
    static void slideIn(eng::Node* runner, eng::Node* area, ListMediator* list, const RackListStyle& style,
                        std::function<bool()> takePending, std::function<void()> onReady);
    // The list in `area` is still sliding (its container runs an action).
    static bool isSliding(eng::Node* area);
    // The list (tag kListTag) in `area`, or null.
    static ListMediator* listIn(eng::Node* area);

    // A tap on a badged icon (`image` is its item picture) unlocks instead of
    // dressing: the badge goes (only it while more than one video is ready,
    // else every list badge), the item's flag is set, the video is asked
    // for. True when the tap was such an unlock.
    static bool takeBadge(eng::Sprite* image, const RackItems& items, int num);
    // Badges the still-locked items of the list on screen (the rewarded
    // videos just became ready). Stops at the first icon that already has
    // one: the list carries its badges.
    static void refreshBadges(const RackItems& items);
};
