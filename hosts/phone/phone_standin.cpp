/*
 * Plays the part of the phone around the game: banner, full-screen cards, rewards, pictures and
 * microphone level. The game's requests arrive by name through the two callStatic methods and
 * change the shared State, and answers go back through the Java_ entry points, either at once or
 * later from tick. At most one card is open at a time, drawn into an overlay node that tick moves
 * to the running scene. tick must be called every frame, since each delay and countdown advances
 * only there.
 */
#include "phone_standin.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "bridge/NativeEntryPoints.h"
#include "engine/core/log.h"
#include "engine/input/event_dispatcher.h"
#include "engine/input/event_listener.h"
#include "engine/input/touch.h"
#include "engine/render/draw_node.h"
#include "engine/render/layer_color.h"
#include "engine/render/png_codec.h"
#include "engine/render/sprite.h"
#include "engine/render/texture.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"

namespace {

// Seconds between the request for a banner and the entry point that tells the game about it.
constexpr double kBannerCallbackDelay = 0.5;
constexpr double kInterstitialSeconds = 3.0;
constexpr double kRewardSeconds = 3.0;
constexpr double kFirstRewardsAfter = 6.0;   // seconds after start
constexpr double kNextRewardsAfter = 20.0;   // after the last one was used
constexpr int kRewardsPerBatch = 2;
// Nearly the highest z order there is, so the overlay is drawn over the scene's other children.
constexpr int kOverlayZ = INT_MAX - 1;
constexpr double kPictureSeconds = 5.0;

enum class Card { None, Interstitial, Reward, Exit, Picture };

eng::Color4F rgba(float r, float g, float b, float a = 1) { return {r, g, b, a}; }

// A line of text as a sprite from the machine's fonts (null without).
eng::Sprite* textSprite(PhoneDevices* devices, const std::string& text, double size, double width, bool bold) {
    // No text can be drawn without devices, so callers must cope with null.
    return devices ? devices->textSprite(text, size, width, bold) : nullptr;
}

// The picture file as a sprite (null when it cannot be read).
eng::Sprite* pictureSprite(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    eng::DecodedPng png;
    std::string why;
    // A file that cannot be opened reads as no bytes, so the empty check covers missing and empty
    // files alike. The decoder's reason is dropped, and the card is then shown without a photo.
    if (bytes.empty() || !eng::decodePng(bytes.data(), bytes.size(), png, why)) return nullptr;
    return eng::Sprite::createWithTexture(eng::Texture2D::createWithData(png.rgba.data(), png.width, png.height));
}

}  // namespace

// Lives on the heap behind a unique_ptr, so its address stays fixed while the touch listener's
// lambdas hold a plain pointer to it.
struct PhoneStandIn::State {
    std::function<void()> quit;
    // Not owned and may be null; each use checks it or relies on `microphone`, which is true only
    // when devices exist.
    PhoneDevices* devices = nullptr;
    // The reference keeps the node alive while it is in no scene, as between the removal and the
    // adding in attachOverlay.
    eng::Ref<eng::Node> overlay;   // re-attached to whichever scene runs
    eng::Ref<eng::EventListenerTouchOneByOne> listener;
    bool bannerShown = false;
    double bannerCallbackIn = -1;  // seconds until the banner entry point; <0 none
    Card card = Card::None;
    // Seconds until tick closes the card; not used for the exit card, which waits for an answer.
    double cardLeft = 0;
    double clock = 0;
    double rewardsAt = kFirstRewardsAfter;  // when the next batch becomes ready; <0 none pending
    int rewardsReady = 0;
    std::string picturePath;   // the last path getSDPictures gave
    std::string pictureNews;   // what the picture card says happened
    bool recording = false;   // between startAudioRecord and stopAudioRecord
    bool microphone = false;  // the devices feed the level

    eng::Size win() const { return eng::Director::getInstance()->getWinSize(); }

    void attachOverlay() {
        eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
        // Called on every tick, so it returns early when the overlay already sits in the running
        // scene. After a scene change the parent differs and the node moves over with its drawing
        // intact.
        if (!scene || overlay->getParent() == scene) return;
        overlay->removeFromParent(false);
        scene->addChild(overlay.get(), kOverlayZ);
    }

    // Rebuilds the whole overlay from the state, so anything that changes the banner or the card
    // has to call this to be seen. Coordinates are window points with y up.
    void redraw() {
        overlay->removeAllChildren();
        eng::Size w = win();
        if (bannerShown) {
            // As on the phone: across the top of the game view, in the strip
            // the HUD moves down to leave free (the banner callback's offset).
            float h = w.height * 120.0f / 1024.0f;
            // On a window 1024 high the strip is 120 high and starts at y 904; on one 768 high it
            // is 90 high and starts at 678.
            float bottom = w.height - h;
            auto* strip = eng::LayerColor::create({40, 40, 48, 235}, w.width, h);
            strip->setPosition(0, bottom);
            overlay->addChild(strip);
            auto* mark = eng::DrawNode::create();
            mark->drawRect({8, bottom + 8}, {w.width - 8, w.height - 8}, rgba(1, 0.8f, 0.2f), 3);
            overlay->addChild(mark);
        }
        // The banner is added before this return and before the shade, so it shows without a card
        // and lies darkened beneath one.
        if (card == Card::None) return;
        auto* shade = eng::LayerColor::create({0, 0, 0, 200}, w.width, w.height);
        overlay->addChild(shade);
        auto* shapes = eng::DrawNode::create();
        overlay->addChild(shapes);
        // `u` is a tenth of the shorter side and the unit of all card measures, so cards scale
        // with the window. At 768x1024 it is 76.8, with the centre at (384, 512).
        float cx = w.width / 2, cy = w.height / 2, u = std::min(w.width, w.height) / 10;
        switch (card) {
            case Card::Interstitial: {
                shapes->drawSolidRect({u, 2 * u}, {w.width - u, w.height - 2 * u}, rgba(0.2f, 0.45f, 0.9f));
                // The close cross in the top right corner.
                eng::Vec2 c(w.width - 2 * u, w.height - 3 * u);
                // The centre `c` lies one unit in from the card's right and top edges. The cross
                // is only a picture, since a tap anywhere closes this card.
                shapes->drawSegment(c + eng::Vec2(-u / 2, -u / 2), c + eng::Vec2(u / 2, u / 2), 4, rgba(1, 1, 1));
                shapes->drawSegment(c + eng::Vec2(-u / 2, u / 2), c + eng::Vec2(u / 2, -u / 2), 4, rgba(1, 1, 1));
                break;
            }
            case Card::Reward: {
                shapes->drawSolidRect({u, cy - 2 * u}, {w.width - u, cy + 2 * u}, rgba(0.55f, 0.2f, 0.75f));
                float full = w.width - 4 * u;
                // The bar shrinks with the time left: with 1.5 of 3 seconds to go it is half of
                // `full`, 230.4 of 460.8 points on a window 768 wide.
                float left = static_cast<float>(cardLeft / kRewardSeconds) * full;
                shapes->drawSolidRect({2 * u, cy - u / 3}, {2 * u + left, cy + u / 3}, rgba(1, 0.85f, 0.3f));
                shapes->drawRect({2 * u, cy - u / 3}, {2 * u + full, cy + u / 3}, rgba(1, 1, 1), 2);
                break;
            }
            case Card::Exit: {
                shapes->drawSolidRect({u, cy - 2.5f * u}, {w.width - u, cy + 2.5f * u}, rgba(0.95f, 0.95f, 0.95f));
                // Yes (left, a tick) and no (right, a cross).
                shapes->drawSolidCircle({cx - 2 * u, cy}, 1.2f * u, rgba(0.2f, 0.7f, 0.3f));
                // With y up, the first stroke runs down to the right and the second, longer one up
                // to the right, which makes the tick.
                shapes->drawSegment({cx - 2.6f * u, cy}, {cx - 2.1f * u, cy - 0.5f * u}, 4, rgba(1, 1, 1));
                shapes->drawSegment({cx - 2.1f * u, cy - 0.5f * u}, {cx - 1.3f * u, cy + 0.6f * u}, 4, rgba(1, 1, 1));
                shapes->drawSolidCircle({cx + 2 * u, cy}, 1.2f * u, rgba(0.85f, 0.25f, 0.25f));
                shapes->drawSegment({cx + 1.5f * u, cy - 0.5f * u}, {cx + 2.5f * u, cy + 0.5f * u}, 4, rgba(1, 1, 1));
                shapes->drawSegment({cx + 1.5f * u, cy + 0.5f * u}, {cx + 2.5f * u, cy - 0.5f * u}, 4, rgba(1, 1, 1));
                break;
            }
            case Card::Picture: {
                shapes->drawSolidRect({u, cy - 4 * u}, {w.width - u, cy + 4 * u}, rgba(1, 0.97f, 0.99f));
                shapes->drawRect({u, cy - 4 * u}, {w.width - u, cy + 4 * u}, rgba(1, 0.5f, 0.67f), 4);
                // The file is read and decoded again at each redraw. This card is redrawn only
                // when it opens or the banner changes, not on every tick.
                if (eng::Sprite* photo = pictureSprite(picturePath)) {
                    const eng::Size size = photo->getContentSize();
                    // Scales the photo to 4.2 units high whatever its pixel size: at u = 76.8 a
                    // photo 1024 high gets 322.56 / 1024 = 0.315. The check avoids a division by
                    // zero.
                    if (size.height > 0) photo->setScale(4.2f * u / size.height);
                    photo->setPosition(cx, cy + 1.3f * u);
                    overlay->addChild(photo);
                }
                if (eng::Sprite* news = textSprite(devices, pictureNews, 0.42 * u, w.width - 3 * u, true)) {
                    news->setPosition(cx, cy - 1.6f * u);
                    overlay->addChild(news);
                }
                const std::filesystem::path file(picturePath);
                // Splits the path over two lines, so "/pics/a.png" reads "/pics/" and then
                // "a.png".
                const std::string folderAndName = file.parent_path().string() + "/\n" + file.filename().string();
                if (eng::Sprite* where = textSprite(devices, folderAndName, 0.3 * u, w.width - 3 * u, false)) {
                    where->setPosition(cx, cy - 2.9f * u);
                    overlay->addChild(where);
                }
                break;
            }
            case Card::None: break;
        }
    }

    // Replaces whatever card is open without closing it, so callers first check that none is, or
    // that it may be replaced.
    void openCard(Card c, double seconds) {
        card = c;
        cardLeft = seconds;
        redraw();
    }

    void closeCard() {
        // The card is cleared before rewardUsed calls into the game, so a new card the game asks
        // for in response finds the place free and is not wiped out afterwards.
        Card closed = card;
        card = Card::None;
        redraw();
        if (closed == Card::Reward) rewardUsed();
    }

    // With two rewards ready, the first use reports 1 left and the second reports none and
    // schedules the next batch. The count is held at 0 when the card was shown with no reward
    // ready.
    void rewardUsed() {
        rewardsReady = std::max(0, rewardsReady - 1);
        Java_org_lumora_game_LumoraActivity_cacheRewardDone(nullptr, nullptr, rewardsReady > 0, rewardsReady);
        if (rewardsReady == 0) rewardsAt = clock + kNextRewardsAfter;
    }

    // Returning true claims the touch, and with swallowing on it goes no further; with no card
    // open, false lets it through to the game.
    bool onTouchBegan(eng::Touch*) { return card != Card::None; }  // a card swallows every touch

    void onTouchEnded(eng::Touch* touch) {
        if (card == Card::Interstitial || card == Card::Picture) {
            closeCard();
        } else if (card == Card::Exit) {
            eng::Vec2 p = touch->getLocation();
            float cx = win().width / 2;
            // The answer depends on the side of the window, not on the drawn circles. A strip of
            // 2% of the width on each side of the middle does nothing: at 768 wide, yes is left of
            // 368.64 and no is right of 399.36.
            if (p.x < cx - 0.2f * win().width / 10) {
                ENG_INFO("phone", "exit dialog: yes");
                closeCard();
                // The card is closed first, so the overlay is already clear when the quit callback
                // runs. The callback may be empty.
                if (quit) quit();
            } else if (p.x > cx + 0.2f * win().width / 10) {
                ENG_INFO("phone", "exit dialog: no");
                closeCard();
            }
        }
        // The rewarded video cannot be skipped.
    }

    void startRecording() {
        recording = true;
        // A second start while the microphone runs must not open it again.
        if (microphone) return;
        // Stays false without devices or when the microphone cannot start; tick then takes the
        // level from the blow key.
        microphone = devices && devices->startMicrophone();
        if (!microphone) ENG_INFO("phone", "no microphone: hold B or the space bar to blow");
    }

    void stopRecording() {
        recording = false;
        if (microphone) devices->stopMicrophone();
        microphone = false;
        // A last level of 0 is sent so the game is not left with the loudness it heard before the
        // stop.
        Java_org_lumora_game_RecordThread_audioValue(nullptr, nullptr, 0);
    }
};

// Registers the listener with the director at once, so touches are watched from here on, while the
// overlay joins a scene only at the first tick.
PhoneStandIn::PhoneStandIn(std::function<void()> quit, PhoneDevices* devices) : state_(std::make_unique<State>()) {
    State* s = state_.get();
    s->quit = std::move(quit);
    s->devices = devices;
    s->overlay = eng::Node::create();
    s->overlay->setName("phone_standin");
    auto* listener = eng::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [s](eng::Touch* t, eng::Event*) { return s->onTouchBegan(t); };
    listener->onTouchEnded = [s](eng::Touch* t, eng::Event*) { s->onTouchEnded(t); };
    listener->setSwallowTouches(true);
    // Before every scene listener: the app's cards sit above the game.
    eng::Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(listener, -1000);
    // Kept so the destructor can remove this very listener.
    s->listener = listener;
}

PhoneStandIn::~PhoneStandIn() {
    State* s = state_.get();
    if (s->microphone) s->devices->stopMicrophone();
    // The listener's lambdas point into State, so it must be gone from the dispatcher before
    // state_ is freed.
    eng::Director::getInstance()->getEventDispatcher()->removeEventListener(s->listener.get());
    s->overlay->removeFromParent();
}

bool PhoneStandIn::callStaticVoidMethod(const std::string& className, const std::string& method,
                                        const std::string& signature) {
    if (className != kHostActivityClass || signature != "()V") return false;
    State& s = *state_;
    if (method == HostMethods::showAdmobJNI.name) {
        // Asking again while the banner is up neither restarts the delay nor brings a second
        // callback.
        if (!s.bannerShown) s.bannerCallbackIn = kBannerCallbackDelay;
        s.bannerShown = true;
        s.redraw();
    } else if (method == HostMethods::hideAdmobJNI.name) {
        s.bannerShown = false;
        // Hiding the banner before the delay is over also cancels its callback.
        s.bannerCallbackIn = -1;
        s.redraw();
    } else if (method == HostMethods::showChartBoostJNI.name || method == HostMethods::showAdmobInterstitialAdJNI.name) {
        if (s.card == Card::None) s.openCard(Card::Interstitial, kInterstitialSeconds);
    } else if (method == HostMethods::showCBRewardJNI.name) {
        if (s.card == Card::None) s.openCard(Card::Reward, kRewardSeconds);
    } else if (method == HostMethods::showMessage.name) {
        // The 0 is never counted down, because tick leaves the exit card out; it stays until yes
        // or no is tapped.
        if (s.card == Card::None) s.openCard(Card::Exit, 0);
    } else if (method == HostMethods::startAudioRecord.name) {
        s.startRecording();
    } else if (method == HostMethods::stopAudioRecord.name) {
        s.stopRecording();
    } else if (method == HostMethods::savePrintScreen.name || method == HostMethods::sharePrintScreen.name ||
               method == HostMethods::sendEmailPrintScreen.name) {
        // The picture is already where the gallery would keep it.
        s.pictureNews = method == HostMethods::savePrintScreen.name    ? "Saved to your pictures"
                        : method == HostMethods::sharePrintScreen.name ? "Ready to share (not sent: no network here)"
                                                                       : "Ready to e-mail (not sent: no network here)";
        // The devices may replace the default words with their own; an empty answer keeps the
        // default.
        if (s.devices) {
            std::string news = s.devices->pictureHandedOver(method, s.picturePath);
            if (!news.empty()) s.pictureNews = news;
        }
        ENG_INFO("phone", "%s: %s: %s", method.c_str(), s.pictureNews.c_str(), s.picturePath.c_str());
        // A second picture request replaces the first card and starts its 5 seconds again. Over
        // any other card only the log line appears.
        if (s.card == Card::None || s.card == Card::Picture) s.openCard(Card::Picture, kPictureSeconds);
    } else {
        return false;
    }
    return true;
}

bool PhoneStandIn::callStaticStringMethod(const std::string& className, const std::string& method,
                                          const std::string& signature, std::string& out) {
    // Cleared before the checks, so the caller gets no stale text even when the result is false.
    out.clear();
    if (className != kHostActivityClass || method != HostMethods::getSDPictures.name ||
        signature != HostMethods::getSDPictures.signature)
        return false;
    // The method exists even when it gives no path.
    if (state_->devices) out = state_->devices->newPicturePath();
    // Remembered for the picture card, since the later save, share and e-mail calls carry no path.
    state_->picturePath = out;
    return true;
}

void PhoneStandIn::tick(double dt) {
    State& s = *state_;
    s.clock += dt;
    s.attachOverlay();
    // Passing below zero both fires the callback and marks it as done. With steps of 0.25 the
    // delay of 0.5 goes 0.25, 0, -0.25, so the third tick fires it and later ones do not.
    if (s.bannerCallbackIn >= 0) {
        s.bannerCallbackIn -= dt;
        if (s.bannerCallbackIn < 0) Java_org_lumora_game_ADBannerManager_callback(nullptr, nullptr);
    }
    if (s.rewardsAt >= 0 && s.clock >= s.rewardsAt) {
        // Set to none pending before the game is told, so the batch is announced once; rewardUsed
        // schedules the next when the last one is spent.
        s.rewardsAt = -1;
        s.rewardsReady = kRewardsPerBatch;
        Java_org_lumora_game_LumoraActivity_cacheRewardDone(nullptr, nullptr, 1, s.rewardsReady);
    }
    // The exit card is left out because it has no time limit. Only the reward card is redrawn on
    // each tick, for its shrinking bar.
    if (s.card == Card::Interstitial || s.card == Card::Reward || s.card == Card::Picture) {
        s.cardLeft -= dt;
        if (s.cardLeft <= 0)
            s.closeCard();
        else if (s.card == Card::Reward)
            s.redraw();
    }
    if (s.devices) s.devices->tick();
    // With a working microphone the devices supply the level. Otherwise it is sent from here on
    // every tick while recording, and falls to 0 as soon as the key is released.
    if (s.recording && !s.microphone) {
        bool blowing = s.devices && s.devices->blowKeyHeld();
        Java_org_lumora_game_RecordThread_audioValue(nullptr, nullptr, blowing ? kBlowLevel : 0);
    }
}

int PhoneStandIn::levelForLoudness(double rms) {
    // Catches zero, negative values and NaN before the logarithm, which has no usable result for
    // them.
    if (!(rms > 0)) return 0;
    double level = 80.0 + 20.0 * std::log10(std::min(rms, 1.0));
    return static_cast<int>(std::lround(std::clamp(level, 0.0, 80.0)));
}
