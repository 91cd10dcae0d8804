// Native side of org.lumora.tests.ModuleProbe: what the Java tests look at
// in the running game, on the main thread between frames. Test tooling; an
// app never calls it.
#include <jni.h>

#include <cmath>
#include <string>

#include "JniHost.h"
#include "bridge/ADManager.h"
#include "bridge/NativeEntryPoints.h"
#include "bridge/PrintScreen.h"
#include "bridge/PrintScreenManager.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "engine/skeleton/skeleton_node.h"
#include "framework/ButtonMediator.h"
#include "engine/render/sprite.h"
#include "shell/GameScene.h"
#include "shell/MenuLayer.h"
#include "shell/StartScene.h"
#include "shell/UpdateLayer.h"
#include "state/GameData.h"
#include "support/node_path.h"

namespace {

// Lets Java tests look into the running game by starting from the director's running scene or the
// static room host on each call; no node is kept between calls. Places to tap go back as a world
// centre, with null when there is nothing to tap at the moment, so a test can poll until it gets
// an answer. Most entry points only read; sharePhoto and switchHouse act on the game.
eng::Node* find(JNIEnv* env, jstring path) {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    return scene ? eng::test::findNodeByPath(scene, javaString(env, path)) : nullptr;
}

// Returns x, then y. The callers have checked `n` before they get here.
jfloatArray centerArray(JNIEnv* env, const eng::Node* n) {
    const eng::Vec2 c = eng::test::worldCenterOf(n);
    const jfloat xy[2] = {c.x, c.y};
    jfloatArray out = env->NewFloatArray(2);
    // On failure NewFloatArray returns null with an exception pending; filling must be skipped,
    // and Java sees the exception on return.
    if (out) env->SetFloatArrayRegion(out, 0, 2, xy);
    return out;
}

// The static reference can name a host that is not running, so that case counts as no room, and
// callers handle a single null.
GameScene* roomHost() {
    GameScene* host = GameScene::gameScene.get();
    return host && host->isRunning() ? host : nullptr;
}

}  // namespace

extern "C" {

// Gives a centre for hidden nodes as well; use isShown to tell them apart.
JNIEXPORT jfloatArray JNICALL Java_org_lumora_tests_ModuleProbe_center(JNIEnv* env, jclass, jstring path) {
    eng::Node* n = find(env, path);
    return n ? centerArray(env, n) : nullptr;
}

JNIEXPORT jfloatArray JNICALL Java_org_lumora_tests_ModuleProbe_playButton(JNIEnv* env, jclass) {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    // The title is looked for only as the scene's first child; an empty scene or another type
    // there gives null.
    auto* title = scene && !scene->getChildren().empty() ? dynamic_cast<StartScene*>(scene->getChildren()[0].get())
                                                         : nullptr;
    eng::Sprite* button = title ? title->getPlayButton() : nullptr;
    // Tappable once it has popped in.
    if (!button || button->getOpacity() != 255 || button->getScale() < 1.0f) return nullptr;
    return centerArray(env, button);
}

// No room, no HUD, an unknown name and a hidden item all give the same null.
JNIEXPORT jfloatArray JNICALL Java_org_lumora_tests_ModuleProbe_hudItem(JNIEnv* env, jclass, jstring which) {
    GameScene* host = roomHost();
    MenuLayer* hud = host ? host->getMenu() : nullptr;
    const std::string name = javaString(env, which);
    eng::Node* item = !hud                ? nullptr
                      : name == "toggle" ? hud->menuToggle.get()
                      : name == "photo"  ? hud->photoItem.get()
                      : name == "next"   ? hud->nextButton.get()
                                         : nullptr;
    return eng::test::isNodeShown(item) ? centerArray(env, item) : nullptr;
}

JNIEXPORT jfloatArray JNICALL Java_org_lumora_tests_ModuleProbe_photoButton(JNIEnv* env, jclass, jstring which) {
    eng::Scene* scene = eng::Director::getInstance()->getRunningScene();
    // Searches the scene's direct children by tag, and the cast turns a different node with that
    // tag into null.
    auto* photo = scene ? dynamic_cast<PrintScreen*>(scene->getChildByTag(PrintScreen::kTag)) : nullptr;
    const std::string name = javaString(env, which);
    eng::Node* button = !photo              ? nullptr
                        : name == "close" ? photo->getCloseButton()
                        : name == "save"  ? photo->getSaveButton()
                        : name == "email" ? photo->getEmailButton()
                                          : nullptr;
    return eng::test::isNodeShown(button) ? centerArray(env, button) : nullptr;
}

JNIEXPORT void JNICALL Java_org_lumora_tests_ModuleProbe_sharePhoto(JNIEnv*, jclass) {
    PrintScreenManager::getInstance()->sharePrintScreen();
}

// False means either hidden or not found.
JNIEXPORT jboolean JNICALL Java_org_lumora_tests_ModuleProbe_isShown(JNIEnv* env, jclass, jstring path) {
    return eng::test::isNodeShown(find(env, path)) ? JNI_TRUE : JNI_FALSE;
}

// The node's own position, not its world centre. A missing node gives NaN, which equals nothing,
// itself included, so the Java side needs isNaN.
JNIEXPORT jfloat JNICALL Java_org_lumora_tests_ModuleProbe_positionY(JNIEnv* env, jclass, jstring path) {
    eng::Node* n = find(env, path);
    return n ? n->getPositionY() : NAN;
}

// Reads track 0. Null covers both a missing node and one that is not a skeleton; NewStringUTF
// copies the name, so the temporary string may go.
JNIEXPORT jstring JNICALL Java_org_lumora_tests_ModuleProbe_animation(JNIEnv* env, jclass, jstring path) {
    auto* skeleton = dynamic_cast<eng::SkeletonNode*>(find(env, path));
    return skeleton ? env->NewStringUTF(skeleton->getCurrentAnimationName(0).c_str()) : nullptr;
}

// The static index is reported only while a room runs; otherwise the answer is 0.
JNIEXPORT jint JNICALL Java_org_lumora_tests_ModuleProbe_house(JNIEnv*, jclass) {
    return roomHost() ? GameScene::_houseIndex : 0;
}

// True once the activity takes touches and no switch is under way. A non-null `room` implies a
// non-null `host`, which makes the last test valid.
JNIEXPORT jboolean JNICALL Java_org_lumora_tests_ModuleProbe_roomAnswers(JNIEnv*, jclass) {
    GameScene* host = roomHost();
    auto* room = host ? dynamic_cast<ButtonMediator*>(host->getActivity()) : nullptr;
    return room && room->isTouchEnabled && !host->isSwitching ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT void JNICALL Java_org_lumora_tests_ModuleProbe_switchHouse(JNIEnv*, jclass, jint house) {
    UpdateLayer::setLoading(house, 0);
}

// Counts slots in both registries, including those whose badge is already gone.
JNIEXPORT jint JNICALL Java_org_lumora_tests_ModuleProbe_rewardBadges(JNIEnv*, jclass) {
    GameData* data = GameData::getInstance();
    return static_cast<jint>(data->rewardLockSprites.size() + data->listRewardSprites.size());
}

JNIEXPORT jint JNICALL Java_org_lumora_tests_ModuleProbe_listBadges(JNIEnv*, jclass) {
    return static_cast<jint>(GameData::getInstance()->listRewardSprites.size());
}

// Finds the first list badge that can be tapped now. Lists can reach past the window, so a badge
// centred at x = -10, or exactly on an edge, is passed over.
JNIEXPORT jfloatArray JNICALL Java_org_lumora_tests_ModuleProbe_listBadge(JNIEnv* env, jclass) {
    const eng::Size win = eng::Director::getInstance()->getWinSize();
    for (const auto& badge : GameData::getInstance()->listRewardSprites) {
        eng::Node* b = badge.get();
        // Also skips slots whose badge is gone, before the centre is computed.
        if (!eng::test::isNodeShown(b)) continue;
        const eng::Vec2 c = eng::test::worldCenterOf(b);
        if (c.x > 0 && c.x < win.width && c.y > 0 && c.y < win.height) return centerArray(env, b);
    }
    return nullptr;
}

JNIEXPORT jint JNICALL Java_org_lumora_tests_ModuleProbe_rewardCount(JNIEnv*, jclass) { return ADManager::rewardCount; }

JNIEXPORT jboolean JNICALL Java_org_lumora_tests_ModuleProbe_rewardReady(JNIEnv*, jclass) {
    return ADManager::getCacheRewardState() ? JNI_TRUE : JNI_FALSE;
}

JNIEXPORT jint JNICALL Java_org_lumora_tests_ModuleProbe_microphoneLevel(JNIEnv*, jclass) {
    // Relaxed order is enough for a single number that no other data depends on here.
    return microphoneLevel().load(std::memory_order_relaxed);
}

}  // extern "C"
