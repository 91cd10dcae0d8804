/*
 * Turns finished content batches into a rebuild of the scene on screen and a banner for errors.
 * update() sets rebuildWanted_ when a batch wrote files, and the wish stays set until
 * requestRebuild() finds a scene that can take it, so a rebuild refused during a switch is tried
 * again on later frames. The banner is updated last, after a possible scene change.
 */
#include "live_room.h"

#include <ctime>
#include <filesystem>

#include "engine/core/log.h"
#include "engine/scene/director.h"
#include "engine/scene/scene.h"
#include "shell/GameScene.h"
#include "shell/StartScene.h"
#include "shell/UpdateLayer.h"

namespace live {

LiveRoom::LiveRoom(const LiveSetup& setup) : content_(setup) {}

LiveSetup LiveRoom::buildTreeSetup(const std::string& packDir) { return live::buildTreeSetup(packDir, "content-live"); }

void LiveRoom::update() {
    LiveBatch batch;
    if (content_.update(batch)) {
        for (const GroupResult& f : batch.failed) ENG_WARN("live", "%s", f.error.c_str());
        if (!batch.written.empty()) rebuildWanted_ = true;
        // Runs after good batches too: that is what clears the banner once the last failing group
        // is mended.
        showFailures();
    }
    if (rebuildWanted_ && startRebuild()) rebuildWanted_ = false;
    banner_.update();
}

// If the rebuild is refused now, the flag stays set and update() carries it out later.
void LiveRoom::rebuildNow() {
    rebuildWanted_ = true;
    if (startRebuild()) rebuildWanted_ = false;
}

void LiveRoom::showFailures() {
    const auto& failures = content_.failures();
    if (failures.empty()) {
        banner_.clear();
        return;
    }
    // The map is sorted by group path, so the banner shows the first failing path's error, not the
    // newest. Three failures add "(and 2 more files with errors)".
    std::string message = failures.begin()->second;
    if (failures.size() > 1) message += " (and " + std::to_string(failures.size() - 1) + " more files with errors)";
    banner_.show(message);
}

// The count, the time and the callback follow only a rebuild that was accepted; a refused try
// leaves them alone.
bool LiveRoom::startRebuild() {
    if (!requestRebuild()) return false;
    ++reloads_;
    char clock[16] = "";
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (localtime_r(&now, &local)) std::strftime(clock, sizeof clock, "%H:%M:%S", &local);
    lastReloadTime_ = clock;
    if (onReload_) onReload_();
    return true;
}

bool LiveRoom::requestRebuild() {
    eng::Director* director = eng::Director::getInstance();
    if (GameScene* host = GameScene::gameScene.get()) {
        if (host->isSwitching) return false;
        // setLoading() is judged by the serial: if it has not moved, no request was made. The
        // reload flag is then taken back, so that it does not stay set for some later switch.
        const unsigned before = UpdateLayer::getRequestSerial();
        host->reloadContent = true;
        UpdateLayer::setLoading(GameScene::_houseIndex, 0);
        if (UpdateLayer::getRequestSerial() == before) {
            host->reloadContent = false;
            return false;
        }
    } else if (eng::Scene* running = director->getRunningScene();
               running && !running->getChildren().empty() && dynamic_cast<StartScene*>(running->getChildren()[0].get())) {
        // Another scene is already waiting to take over, and replacing it here would lose that
        // change.
        if (director->getNextScene()) return false;
        director->replaceScene(StartScene::createScene(StartScene::_isNoStart));
    } else {
        return false;  // between scenes: try again next frame
    }
    return true;
}

}  // namespace live
