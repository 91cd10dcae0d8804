/*
 * Turns rows of item data into a scrolling icon list, times its slide into view, and puts reward
 * badges on or takes them off. build registers its icons in the store in item order, and
 * refreshBadges later uses an item's number as the index into that registry, so clearRegistries
 * has to run before a badged list is built. The delayed steps of slideIn find the list by its tag,
 * so the caller adds it to the area first.
 */
#include "dressup/RackList.h"

#include <algorithm>
#include <cstdio>

#include "bridge/ADManager.h"
#include "dressup/GameListIconMediator.h"
#include "dressup/ListMediator.h"
#include "engine/actions/actions.h"
#include "engine/core/log.h"
#include "engine/render/sprite.h"
#include "framework/ButtonMediator.h"
#include "state/GameData.h"

// With iconOffset 1, item 0 formats the number 1 and item 4 the number 5. A noneIcon replaces item
// 0's name without shifting the others. The buffer cuts a name at 127 characters.
std::string RackItems::iconFile(int i) const {
    if (i == 0 && !noneIcon.empty()) return noneIcon;
    char buf[128];
    std::snprintf(buf, sizeof buf, iconFormat.c_str(), i + iconOffset);
    return buf;
}

bool RackItems::isLockable(int i) const {
    return unlockFlags && std::find(locked.begin(), locked.end(), i) != locked.end();
}

bool RackItems::isLocked(int i) const {
    // The sign is tested before the cast below, where -1 would turn into a huge index. isLockable
    // has already ruled out a null unlockFlags, which the member access needs.
    if (!isLockable(i) || i < 0) return false;
    const std::vector<bool>& flags = GameData::getInstance()->*unlockFlags;
    return static_cast<size_t>(i) < flags.size() && !flags[static_cast<size_t>(i)];
}

void RackList::clearRegistries() {
    GameData* data = GameData::getInstance();
    data->listIconNodes.clear();
    data->listRewardSprites.clear();
}

ListMediator* RackList::build(const RackItems& items, const RackListStyle& style, eng::Node* area,
                              ButtonMediator* owner) {
    GameData* data = GameData::getInstance();
    // Read once, so that the icons of one list agree; if videos become ready later, refreshBadges
    // adds the badges.
    const bool videoReady = ADManager::_isRewardCacheDone;
    std::vector<ListIconMediator*> icons;
    icons.reserve(static_cast<size_t>(std::max(items.count, 0)));
    for (int i = 0; i < items.count; ++i) {
        const std::string file = items.iconFile(i);
        const bool badged = style.rewardBadges && videoReady && items.isLocked(i);
        const std::string badge = badged ? GameListIconMediator::kRewardBadgeFile : "";
        eng::Sprite* picture = eng::Sprite::create(file);
        picture->setName(file);
        GameListIconMediator* icon =
            GameListIconMediator::initSprite(i, picture, badge, style.background, style.frame);
        icon->setparentNode(owner);
        // One entry per item, badged or not: skipping one would shift the indexes that
        // refreshBadges relies on.
        if (style.rewardBadges) data->listIconNodes.emplace_back(icon);
        icons.push_back(icon);
    }
    ListMediator* list = ListMediator::create();
    list->setListView(icons, true, area ? area->getContentSize() : eng::Size(), style.cellTouchMode);
    if (list->tableView) list->tableView->setMoveEnabled(false);
    return list;
}

void RackList::slideIn(eng::Node* runner, eng::Node* area, ListMediator* list, const RackListStyle& style,
                       std::function<bool()> takePending, std::function<void()> onReady) {
    if (!runner || !list) return;
    // With slideAbove 4, four icons stay put and five slide. For a short list neither takePending
    // nor onReady is called.
    if (static_cast<int>(list->icons.size()) <= style.slideAbove) return;  // short: it stays put, moves off
    const float height = area ? area->getContentSize().height : 0;
    list->runSlideEnd({0, style.slideFromHeight ? height : 0});
    eng::WeakRef<eng::Node> weakArea(area);
    eng::WeakRef<ListMediator> weakList(list);
    // Only the list that is still shown slides and becomes ready.
    auto current = [weakArea, weakList]() -> ListMediator* {
        // The list must still hang in the area under its tag; one replaced during the delay fails
        // the comparison.
        ListMediator* shown = listIn(weakArea.get());
        return shown && shown == weakList.get() ? shown : nullptr;
    };
    runner->runAction(eng::Sequence::create(
        eng::DelayTime::create(kSlideDelay), eng::CallFunc::create([current, takePending] {
            // A refusal skips just the slide: the sequence runs on, and the next step still turns
            // moves on for a list that is current.
            if (takePending && !takePending()) return;
            if (ListMediator* shown = current()) shown->runEndSlideStart();
        }),
        eng::DelayTime::create(kMovesAfter), eng::CallFunc::create([current, onReady] {
            // Runs 0.52 s after the start, 0.02 plus 0.5, as the slide of 0.5 s comes to its end.
            ListMediator* shown = current();
            if (!shown) return;
            if (shown->tableView) shown->tableView->setMoveEnabled(true);
            if (onReady) onReady();
        })));
}

ListMediator* RackList::listIn(eng::Node* area) {
    return area ? dynamic_cast<ListMediator*>(area->getChildByTag(kListTag)) : nullptr;
}

bool RackList::isSliding(eng::Node* area) {
    ListMediator* list = listIn(area);
    eng::Node* container = list && list->tableView ? list->tableView->getContainer() : nullptr;
    return container && container->getNumberOfRunningActions() > 0;
}

bool RackList::takeBadge(eng::Sprite* image, const RackItems& items, int num) {
    eng::Node* icon = image ? image->getParent() : nullptr;
    eng::Node* badge = icon ? icon->getChildByTag(GameListIconMediator::kBadgeTag) : nullptr;
    if (!badge) return false;
    GameData* data = GameData::getInstance();
    eng::RefVector<eng::Node>& badges = data->listRewardSprites;
    // Holds the badge while the registry and its parent let go of it, so the pointer stays valid
    // through both branches.
    eng::Ref<eng::Node> keep(badge);
    if (ADManager::rewardCount > 1) {
        badges.erase(std::remove_if(badges.begin(), badges.end(),
                                    [badge](const eng::Ref<eng::Node>& b) { return b.get() == badge; }),
                     badges.end());
        badge->removeFromParent();
    } else {
        // With a rewardCount of 1 or less the whole list loses its badges. The unlock flags of the
        // other items are untouched, so refreshBadges can badge them again.
        for (const eng::Ref<eng::Node>& b : badges) b->removeFromParent();
        badges.clear();
        badge->removeFromParent();  // also one the registry had lost
    }
    if (items.isLockable(num)) {
        std::vector<bool>& flags = data->*items.unlockFlags;
        if (static_cast<size_t>(num) < flags.size()) flags[static_cast<size_t>(num)] = true;
    } else {
        ENG_WARN("RackList", "item %d carried a badge but is not lockable; nothing unlocked", num);
    }
    ADManager::showRewardInterstial();
    return true;
}

void RackList::refreshBadges(const RackItems& items) {
    ENG_DEBUG("RackList", "_isRewardCacheDone :137");
    ENG_DEBUG("RackList", "_isRewardCacheDone :1383");
    GameData* data = GameData::getInstance();
    // A copy: badges are appended to the store while we walk.
    const eng::RefVector<eng::Node> icons = data->listIconNodes;
    for (int n : items.locked) {
        if (n < 0 || static_cast<size_t>(n) >= icons.size()) continue;
        eng::Node* icon = icons[static_cast<size_t>(n)].get();
        if (icon->getChildByTag(GameListIconMediator::kBadgeTag)) return;  // the list has its badges
        ENG_DEBUG("RackList", "_isRewardCacheDone :1394");
        // An unlocked item is passed over rather than ending the walk, since its missing badge
        // says nothing about the others.
        if (!items.isLocked(n)) continue;
        eng::Node* image = icon->getChildByTag(GameListIconMediator::kImageTag);
        eng::Sprite* badge = eng::Sprite::create(GameListIconMediator::kRewardBadgeFile);
        badge->setAnchorPoint({0.5f, 0.5f});
        badge->setPosition(image ? image->getPosition() : eng::Vec2());
        icon->addChild(badge, GameListIconMediator::kRewardBadgeZ, GameListIconMediator::kBadgeTag);
        // Registered so that takeBadge can find it when it clears the whole list.
        data->listRewardSprites.emplace_back(badge);
    }
    ENG_DEBUG("RackList", "_isRewardCacheDone :1412");
}
