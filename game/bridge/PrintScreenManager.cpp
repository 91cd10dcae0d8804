#include "bridge/PrintScreenManager.h"

#include "bridge/HostBridge.h"
#include "engine/actions/actions.h"
#include "engine/core/log.h"
#include "engine/render/sprite.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "platform/GamePlatform.h"
#include "shell/GameMain.h"
#include "shell/GameScene.h"
#include "shell/MenuLayer.h"

namespace {

// The colour-wheel room, whose palette panel stays out of the picture.
constexpr int kPaletteHouse = 6;

// Hides a node for the capture and shows it as it was afterwards.
class HiddenForCapture {
public:
    explicit HiddenForCapture(eng::Node* node) : node_(node), wasVisible_(node && node->isVisible()) {
        if (node_) node_->setVisible(false);
    }
    ~HiddenForCapture() {
        if (node_) node_->setVisible(wasVisible_);
    }
    HiddenForCapture(const HiddenForCapture&) = delete;
    HiddenForCapture& operator=(const HiddenForCapture&) = delete;

private:
    eng::Node* node_;
    bool wasVisible_;
};

const HostMethod* hostMethodFor(int mode) {
    switch (mode) {
        case PrintScreenManager::kSave: return &HostMethods::savePrintScreen;
        case PrintScreenManager::kShare: return &HostMethods::sharePrintScreen;
        case PrintScreenManager::kEmail: return &HostMethods::sendEmailPrintScreen;
        default: return nullptr;
    }
}

}  // namespace

PrintScreenManager* PrintScreenManager::getInstance() {
    static PrintScreenManager* manager = new PrintScreenManager();  // lives until the app closes
    return manager;
}

eng::RenderTexture* PrintScreenManager::printScreen() {
    saved_ = false;
    savedPath_.clear();
    GameScene* host = GameScene::gameScene.get();
    ENG_FAIL_IF(!host, nullptr, "no room host on stage: nothing to capture");
    const eng::Size win = GamePlatform::getWinSize();
    const int w = static_cast<int>(win.width), h = static_cast<int>(win.height);
    // Made once; a window that changed size gets a target of its new size.
    if (!target_ || target_->getPixelsWide() != w || target_->getPixelsHigh() != h) {
        if (target_) target_->removeFromParent();
        target_ = eng::RenderTexture::create(w, h);
    }
    GameMain* overlay = host->getOverlay();
    HiddenForCapture menu(host->getMenu());
    HiddenForCapture palette(GameScene::_houseIndex == kPaletteHouse && overlay ? overlay->getSecondNode() : nullptr);
    // Opaque black under the room, as the window shows it, so the picture
    // equals what the player saw.
    target_->beginWithClear(0, 0, 0, 1);
    target_->renderNode(host);
    target_->end();
    return target_.get();
}

void PrintScreenManager::savePrintScreen() {
    mode_ = kSave;
    beginSavePrintScreen();
}

void PrintScreenManager::sharePrintScreen() {
    mode_ = kShare;
    beginSavePrintScreen();
}

void PrintScreenManager::sendEmailPrintScreen() {
    mode_ = kEmail;
    beginSavePrintScreen();
}

bool PrintScreenManager::writeCapture() {
    ENG_FAIL_IF(!target_, false, "no photo has been taken; the host is not asked");
    const std::string path = HostBridge::getSDPictures();  // warns when missing or empty
    if (path.empty()) return false;
    // The host's path is written as given: never relative to our folder.
    ENG_FAIL_IF(path[0] != '/', false, "the picture path \"%s\" is not absolute; nothing written, the host is not asked",
                path.c_str());
    ENG_FAIL_IF(!target_->saveToFile(path), false, "the picture could not be written to \"%s\"; the host is not asked",
                path.c_str());
    saved_ = true;
    savedPath_ = path;
    return true;
}

bool PrintScreenManager::beginSavePrintScreen() {
    if (!saved_ && !writeCapture()) return false;
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    ENG_FAIL_IF(!scene, false, "no running scene to wait on; the host is not asked");
    const int mode = mode_;  // this press's, whatever a later press sets
    scene->runAction(eng::Sequence::create(eng::DelayTime::create(kHostCallDelay),
                                           eng::CallFunc::create([mode] { savePrintScreening(mode); })));
    return true;
}

void PrintScreenManager::savePrintScreening(int mode) {
    if (const HostMethod* method = hostMethodFor(mode)) HostBridge::callVoid(*method);
}
