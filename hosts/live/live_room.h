// Live content for the game: LiveContent plus what the game does with a
// batch. New files rebuild the room on screen through the room host's own
// switch to the same house (the house, the game state and the affection
// meter stay); a failed run shows its error line in a banner and the room
// plays on with the last good pack. The desktop host drives it with
// --watch; the reload tests drive it headless.
#pragma once

#include <functional>
#include <string>

#include "error_banner.h"
#include "live_content.h"

namespace live {

class LiveRoom {
public:
    explicit LiveRoom(const LiveSetup& setup);

    // The setup of this build tree: the sources it was configured from, its
    // generator, stamps and voice cache, writing into `packDir`.
    static LiveSetup buildTreeSetup(const std::string& packDir);

    bool ok() const { return content_.ok(); }
    const std::string& error() const { return content_.error(); }

    // Once a frame on the main thread, before the game's frame.
    void update();
    // Rebuilds the room on screen now (the F5 key), with the caches purged.
    void rebuildNow();

    // Rooms rebuilt so far, and the wall-clock time of the last one
    // ("14:03:27"; "" before the first).
    unsigned reloadCount() const { return reloads_; }
    const std::string& lastReloadTime() const { return lastReloadTime_; }
    // Runs after each rebuild was started (the desktop puts the time in its title).
    void setOnReload(std::function<void()> onReload) { onReload_ = std::move(onReload); }

    LiveContent& content() { return content_; }
    const ErrorBanner& banner() const { return banner_; }

    // Asks the room host (or the title) on screen to rebuild through its
    // switch to the same house, purging the caches on the way; false while
    // it cannot yet (a switch under way, no scene).
    static bool requestRebuild();

private:
    bool startRebuild();
    void showFailures();

    LiveContent content_;
    ErrorBanner banner_;
    bool rebuildWanted_ = false;
    unsigned reloads_ = 0;
    std::string lastReloadTime_;
    std::function<void()> onReload_;
};

}  // namespace live
