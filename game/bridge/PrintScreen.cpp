#include "bridge/PrintScreen.h"

#include "bridge/ADManager.h"
#include "bridge/PrintScreenManager.h"
#include "engine/actions/actions.h"
#include "engine/core/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/key_code.h"
#include "engine/render/layer_color.h"
#include "engine/render/sprite.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "framework/GameOther.h"
#include "framework/GameSoundManager.h"
#include "platform/GamePlatform.h"
#include "shell/GameScene.h"

namespace {

constexpr uint8_t kShadeOpacity = 122;
constexpr float kShadeFade = 0.5f;
constexpr float kBorder = 30;       // the card's border, times the background's scales
constexpr float kPictureRaise = 25; // the picture sits a little above the middle
constexpr float kButtonInset = 60;  // the save and e-mail buttons from the sides
constexpr float kButtonBase = 45;   // and from the bottom

eng::Sprite* addPicture(eng::Node* parent, const char* file, const eng::Vec2& anchor, const eng::Vec2& at) {
    eng::Sprite* s = eng::Sprite::create(file);
    s->setAnchorPoint(anchor);
    s->setPosition(at);
    parent->addChild(s);
    return s;
}

// Scales a picture to `w` x `h` points (nothing for an empty picture).
void stretchTo(eng::Sprite* s, float w, float h) {
    const eng::Size& size = s->getContentSize();
    if (size.width > 0 && size.height > 0) s->setScale(w / size.width, h / size.height);
}

}  // namespace

PrintScreen* PrintScreen::create() {
    auto* layer = new PrintScreen();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

PrintScreen* PrintScreen::open() {
    GameScene* host = GameScene::gameScene.get();
    eng::Node* scene = host ? host->getParent() : nullptr;
    ENG_FAIL_IF(!scene, nullptr, "no room host on stage: no photo");
    ENG_FAIL_IF(scene->getChildByTag(kTag), nullptr, "the photo overlay is already open");
    GameSoundManager::getInstance()->playEffect(kShutterSound);
    PrintScreen* overlay = create();
    overlay->setTag(kTag);
    scene->addChild(overlay);
    return overlay;
}

void PrintScreen::onEnter() {
    ADManager::hideBanner();
    onRun();
    // The overlay is the topmost keyboard listener: it handles the back key
    // and lets no key through, so the room host never acts on a key while
    // the overlay is open, nor on the release that closed it.
    auto* keys = eng::EventListenerKeyboard::create();
    keys->onKeyPressed = [](eng::KeyCode, eng::Event* e) { e->stopPropagation(); };
    keys->onKeyReleased = [this](eng::KeyCode code, eng::Event* e) {
        e->stopPropagation();
        if (code == eng::KeyCode::Back) close();
    };
    eng::EventDispatcher* dispatcher = eng::Director::getInstance()->getEventDispatcher();
    if (keys_) dispatcher->removeEventListener(keys_.get());
    dispatcher->addEventListenerWithSceneGraphPriority(keys, this);
    keys_ = keys;
    GameMediator::onEnter();
}

void PrintScreen::onExit() {
    if (keys_) eng::Director::getInstance()->getEventDispatcher()->removeEventListener(keys_.get());
    keys_ = nullptr;
    ADManager::showBanner();
    ADManager::showCBInterstial();
    GameMediator::onExit();
}

void PrintScreen::onRun() {
    removeAllChildren();
    const eng::Size win = GamePlatform::getWinSize();
    const float W = win.width, H = win.height;

    eng::LayerColor* shade = eng::LayerColor::create({0, 0, 0, 255}, W, H);
    shade->setName("noclick");
    shade->setOpacity(0);
    addChild(shade);
    shade->runAction(eng::FadeTo::create(kShadeFade, kShadeOpacity));

    eng::Sprite* bg = addPicture(this, "print_bg.png", {0.5f, 0.5f}, {W / 2, H / 2});
    stretchTo(bg, W, H);
    const float sx = bg->getScaleX(), sy = bg->getScaleY();
    eng::Sprite* card = addPicture(this, "print_white.png", {0.5f, 0.5f}, {W / 2, H / 2});
    stretchTo(card, W - 2 * kBorder * sx, H - 2 * kBorder * sy);

    if (eng::RenderTexture* capture = PrintScreenManager::getInstance()->printScreen()) {
        capture->removeFromParent();  // an earlier overlay may still hold it
        capture->setPosition(W / 2, H / 2 + kPictureRaise * sy);
        capture->setScale(kCaptureScale);
        addChild(capture);
        picture_ = capture;
    }
    closeButton_ = addPicture(this, "print_close.png", {0.5f, 0.5f}, {W - kBorder * sx, H - kBorder * sy});
    emailButton_ = addPicture(this, "print_email.png", {0, 0}, {kButtonInset * sx, kButtonBase * sy});
    saveButton_ = addPicture(this, "print_photos.png", {1, 0}, {W - kButtonInset * sx, kButtonBase * sy});
}

bool PrintScreen::onTouchBegan(eng::Touch* touch, eng::Event*) {
    const eng::Vec2 p = touch->getLocation();
    PrintScreenManager* manager = PrintScreenManager::getInstance();
    if (GameOther::getIsClickNode(closeButton_.get(), p, false)) {
        close();
    } else if (eng::Sprite* save = saveButton_.get(); GameOther::getIsClickNode(save, p, false)) {
        GameOther::anniuEffect1(save);
        manager->savePrintScreen();
    } else if (eng::Sprite* email = emailButton_.get(); GameOther::getIsClickNode(email, p, false)) {
        GameOther::anniuEffect1(email);
        manager->sendEmailPrintScreen();
    }
    return true;  // the room below never sees a touch while the photo is open
}

void PrintScreen::close() {
    eng::Ref<PrintScreen> keep(this);
    removeFromParent();
}
