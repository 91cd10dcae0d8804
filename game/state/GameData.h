// The one process-wide store of the game's state: the heroine's outfit, the
// affection meter, the neighbour houses, the unlock flags, the reward badges
// on screen, the made-up face and the integration settings.
//
// Made on the first getInstance() and never destroyed. Only coins, the
// first-launch marker, the launch count and 25 tool flags come from the
// key-value store; everything else starts from its default on every launch.
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "engine/core/geometry.h"
#include "engine/core/ref.h"
#include "engine/scene/node.h"
#include "state/IntegrationSettings.h"

#include "engine/render/render_texture.h"

class GameData {
public:
    static GameData* getInstance();
    // Replaces the instance with a freshly constructed one (defaults only, no
    // loading). The previous one is abandoned, never destroyed.
    static void refreshInstance();
    // Forgets the instance so that the next getInstance() makes and loads a
    // new one, as on a new launch (tests and the harness). The old one is
    // abandoned like refreshInstance's.
    static void discardInstance();

    void initDressupData();
    void initMakeupData();
    void initZhijiaData();
    // The start-up load (and write-back) of the persisted keys.
    void setGongjuData();
    void setLaunchTimes();
    void setMakeData() {}

    // Puts the "RewardLock" badge on a makeup-table tool while a rewarded
    // video is ready; a tool gets at most one badge.
    static void setRewardLockSprite(eng::Node* node);

    // ---- properties (slot order) ------------------------------------------
    virtual bool getIsLeftRoot() { return IsLeftRoot_; }
    virtual void setIsLeftRoot(bool v) { IsLeftRoot_ = v; }
    virtual int getLeftZhijia() { return LeftZhijia_; }
    virtual void setLeftZhijia(int v) { LeftZhijia_ = v; }
    virtual int getRightZhijia() { return RightZhijia_; }
    virtual void setRightZhijia(int v) { RightZhijia_ = v; }
    virtual std::vector<bool> gethuazhuangADVector() { return huazhuangADVector_; }
    virtual void sethuazhuangADVector(std::vector<bool> v) { huazhuangADVector_ = std::move(v); }
    // The store keeps its own strong reference to the face texture: a caller
    // need not retain it, and the previous texture is released here.
    virtual eng::RenderTexture* getMakeUpRender();
    virtual void setMakeUpRender(eng::RenderTexture* v);
    virtual int getHairIndex() { return HairIndex_; }
    virtual void setHairIndex(int v) { HairIndex_ = v; }
    virtual int getHatIndex() { return HatIndex_; }
    virtual void setHatIndex(int v) { HatIndex_ = v; }
    virtual int getNecklaceIndex() { return NecklaceIndex_; }
    virtual void setNecklaceIndex(int v) { NecklaceIndex_ = v; }
    virtual int getearringIndex() { return earringIndex_; }
    virtual void setearringIndex(int v) { earringIndex_ = v; }
    virtual int getDressIndex() { return DressIndex_; }
    virtual void setDressIndex(int v) { DressIndex_ = v; }
    virtual int getShoseIndex() { return ShoseIndex_; }
    virtual void setShoseIndex(int v) { ShoseIndex_ = v; }
    virtual int getWaitaoIndex() { return WaitaoIndex_; }
    virtual void setWaitaoIndex(int v) { WaitaoIndex_ = v; }
    virtual int getYoushanduCount() { return YoushanduCount_; }
    virtual void setYoushanduCount(int v) { YoushanduCount_ = v; }
    virtual int getIsNeighborOpen1() { return IsNeighborOpen1_; }
    virtual void setIsNeighborOpen1(int v) { IsNeighborOpen1_ = v; }
    virtual int getIsNeighborOpen2() { return IsNeighborOpen2_; }
    virtual void setIsNeighborOpen2(int v) { IsNeighborOpen2_ = v; }
    virtual int getIsNeighborOpen3() { return IsNeighborOpen3_; }
    virtual void setIsNeighborOpen3(int v) { IsNeighborOpen3_ = v; }
    virtual std::vector<bool> getGongjuVector() { return GongjuVector_; }
    virtual void setGongjuVector(std::vector<bool> v) { GongjuVector_ = std::move(v); }
    virtual std::vector<bool> getMakeupVector() { return MakeupVector_; }
    virtual void setMakeupVector(std::vector<bool> v) { MakeupVector_ = std::move(v); }
    virtual std::string getappname() { return settings_.appname; }
    virtual void setappname(std::string v) { settings_.appname = std::move(v); }
    virtual std::string getapppicname() { return settings_.apppicname; }
    virtual void setapppicname(std::string v) { settings_.apppicname = std::move(v); }
    virtual std::string getappurl() { return settings_.appurl; }
    virtual void setappurl(std::string v) { settings_.appurl = std::move(v); }
    virtual std::string getbannerid() { return settings_.bannerid; }
    virtual void setbannerid(std::string v) { settings_.bannerid = std::move(v); }
    virtual std::string getamobid() { return settings_.amobid; }
    virtual void setamobid(std::string v) { settings_.amobid = std::move(v); }
    virtual std::string getcbid() { return settings_.cbid; }
    virtual void setcbid(std::string v) { settings_.cbid = std::move(v); }
    virtual std::string getcbsig() { return settings_.cbsig; }
    virtual void setcbsig(std::string v) { settings_.cbsig = std::move(v); }
    virtual std::string getmobilecoreid() { return settings_.mobilecoreid; }
    virtual void setmobilecoreid(std::string v) { settings_.mobilecoreid = std::move(v); }
    virtual std::string getUACode() { return settings_.UACode; }
    virtual void setUACode(std::string v) { settings_.UACode = std::move(v); }
    // Not retained: reads null once the node has gone.
    virtual eng::Node* getMakeUpNode() { return MakeUpNode_.get(); }
    virtual void setMakeUpNode(eng::Node* v) { MakeUpNode_ = v; }
    virtual int getMoney() { return Money_; }
    virtual void setMoney(int v) { Money_ = v; }
    virtual int getLaunchTimes() { return LaunchTimes_; }
    virtual void setLaunchTimes(int v) { LaunchTimes_ = v; }
    virtual eng::Vec2 getStreetVec2() { return StreetVec2_; }
    virtual void setStreetVec2(eng::Vec2 v) { StreetVec2_ = v; }
    virtual bool getIsMaskDuihua() { return IsMaskDuihua_; }
    virtual void setIsMaskDuihua(bool v) { IsMaskDuihua_ = v; }

    // HairIndex 0 is a real style, yet 0 is also the value before any
    // choice: this tells the two apart without changing what HairIndex
    // holds. The hair lists choose through chooseHair; initDressupData and
    // the makeup table's reset clear it.
    bool isHairChosen() const { return hairChosen_; }
    void chooseHair(int index) {
        setHairIndex(index);
        hairChosen_ = true;
    }
    void clearHairChoice() {
        setHairIndex(0);
        hairChosen_ = false;
    }

    // ---- public members ----------------------------------------------------
    std::vector<eng::Ref<eng::RenderTexture>> leftZhijiaRenders;
    std::vector<eng::Ref<eng::RenderTexture>> rightZhijiaRenders;
    // Badges and tools kept without retaining: an entry whose node died reads
    // null and is skipped by every user.
    std::vector<eng::WeakRef<eng::Node>> rewardLockSprites;
    std::vector<eng::WeakRef<eng::Node>> rewardLockNodes;
    eng::RefVector<eng::Node> listRewardSprites;
    eng::RefVector<eng::Node> listIconNodes;
    std::vector<bool> eyeShadowADVector;
    std::vector<bool> hairADVector;
    std::vector<bool> earringADVector;
    std::vector<bool> necklaceADVector;
    std::vector<bool> dressADVector;
    std::vector<bool> shoseADVector;

    static constexpr int kUnlockFlagCount = 30;
    static constexpr int kGongjuCount = 25;
    static constexpr int kFirstLaunchCoins = 300;

protected:
    GameData();
    // Never destroyed (the store outlives every scene); no virtual destructor
    // on purpose, so nobody deletes through it.
    ~GameData();

private:
    bool IsLeftRoot_ = true;
    int LeftZhijia_ = 0;
    int RightZhijia_ = 0;
    std::vector<bool> huazhuangADVector_;
    eng::Ref<eng::RenderTexture> MakeUpRender_;
    int HairIndex_ = 0;
    int HatIndex_ = 0;
    int NecklaceIndex_ = 0;
    int earringIndex_ = 0;
    int DressIndex_ = 0;
    int ShoseIndex_ = 0;
    int WaitaoIndex_ = 0;
    int YoushanduCount_ = 0;
    int IsNeighborOpen1_ = 1;
    int IsNeighborOpen2_ = 0;
    int IsNeighborOpen3_ = 0;
    std::vector<bool> GongjuVector_;
    std::vector<bool> MakeupVector_;
    IntegrationSettings settings_;
    eng::WeakRef<eng::Node> MakeUpNode_;
    int Money_ = 0;
    int LaunchTimes_ = 0;
    eng::Vec2 StreetVec2_;
    bool IsMaskDuihua_ = false;
    bool hairChosen_ = false;
};
