/*
 * Holds the fixed table that tells the room host what to build for each house number, and the
 * order in which a tour visits the houses. GameScene::buildActivity() looks a row up with
 * findHouseDef(), calls its factory and then applies the pages, overlay, music and ads of that
 * row.
 */
#include "shell/HouseTable.h"

#include <iterator>

#include "dressup/DressUpMediator.h"
#include "dressup/DressUpMediator2.h"
#include "makeover/MakeUpMediator.h"
#include "makeover/MaskMediator.h"
#include "neighborhood/StandInRoom.h"
#include "neighborhood/UI_chushi.h"
#include "neighborhood/UI_guanjia.h"
#include "neighborhood/UI_jiapu.h"
#include "neighborhood/StreetMediator.h"
#include "neighborhood/UI_pintu.h"
#include "neighborhood/UI_qiaoqiaoban.h"
#include "neighborhood/UI_qiuqian.h"
#include "neighborhood/UI_shop.h"

namespace {

// T::create() returns a T*, and a function returning T* does not convert to the table's pointer
// type. This wrapper converts the result instead and has exactly the type needed.
template <class T>
GameMediator* make() {
    return T::create();
}

// Negative because the host tests the delays with >= 0, which makes 0 a real delay.
constexpr float kNone = -1;
using O = OverlayHandOver;

// The activity names are those of the rooms to come; "(stand-in)" marks the
// rows whose room still uses the stand-in.
const HouseDef kHouses[] = {
    // house activity                          factory                 pages overlay     music                         banner cb     admob  later
    {1, "StreetMediator", make<StreetMediator>, 0, O::None, "rozez_idavezuvStreet.mp3", true, 1, false, kNone},
    {3, "MakeUpMediator", MakeUpMediator::createActivity, 10, O::PlayerNode, nullptr, true, 2, false, kNone},
    {4, "MaskMediator", MaskMediator::createActivity, 6, O::PlayerNode, nullptr, true, kNone, false, kNone},
    {5, "DressUpMediator", DressUpMediator::createActivity, 1, O::LayoutNode, nullptr, false, kNone, false, 2},
    {6, "DressUpMediator1 (stand-in)", StandInRoom::createActivity, 1, O::LayoutNode, "rozez_idavezuv3.mp3", true, 1, false, kNone},
    {7, "DressUpMediator2", make<DressUpMediator2>, 1, O::LayoutNode, "rozez_idavezuv1.mp3", true, 1, false, kNone},
    {8, "UI_shop", make<UI_shop>, 1, O::LayoutNode, nullptr, true, 2, false, kNone},
    {9, "UI_pintu", make<UI_pintu>, 1, O::LayoutNode, "rozez_idavezuv3.mp3", true, 1, false, kNone},
    {10, "UI_yangtai (stand-in)", StandInRoom::createActivity, 1, O::LayoutNode, "rozez_idavezuv2.mp3", true, kNone, true, kNone},
    // The swing asks for its own ads.
    {11, "UI_qiuqian", make<UI_qiuqian>, 1, O::LayoutNode, nullptr, false, kNone, false, kNone},
    {12, "UI_guanjia", make<UI_guanjia>, 1, O::LayoutNode, "rozez_idavezuv1.mp3", true, 1, false, kNone},
    {13, "UI_guanjia", make<UI_guanjia>, 1, O::LayoutNode, "rozez_idavezuv2.mp3", true, kNone, true, kNone},
    {14, "UI_guanjia", make<UI_guanjia>, 1, O::LayoutNode, "rozez_idavezuv3.mp3", true, 1, false, kNone},
    {15, "UI_jiapu", make<UI_jiapu>, 1, O::LayoutNode, nullptr, true, 2, false, kNone},
    {16, "UI_chushi", make<UI_chushi>, 1, O::LayoutNode, "zidov_home.mp3", true, kNone, false, kNone},
    {17, "UI_qiaoqiaoban", make<UI_qiaoqiaoban>, 1, O::LayoutNode, "rozez_idavezuv2.mp3", true, kNone, true, kNone},
};

}  // namespace

// The pointer leads into the static table, so it stays valid and the caller must not free it.
// House 2, for example, has no row and gives null.
const HouseDef* findHouseDef(int house) {
    for (const HouseDef& def : kHouses)
        if (def.house == house) return &def;
    return nullptr;
}

// Holds the same sixteen houses as kHouses, but nothing ties the two lists together: a new house
// has to be entered in both. The extern declarations in the header give these constants external
// linkage.
const int kAllHouses[] = {16, 15, 4, 3, 5, 8, 1, 12, 11, 7, 13, 17, 10, 14, 9, 6};
const int kAllHouseCount = static_cast<int>(std::size(kAllHouses));
