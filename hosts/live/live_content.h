// Follows the content sources while the game runs: watches the content
// folder (and the folders real files are copied from), regenerates the
// groups a change feeds once the files have been quiet for a moment, moves
// the new files into the pack and makes the engine forget what it cached
// from them. What to do then (rebuild the room, redraw a preview) is the
// caller's: update() reports each finished batch.
//
//   live::LiveContent content(setup);
//   if (!content.ok()) ... content.error();
//   every frame:  live::LiveBatch batch; if (content.update(batch)) ...;
#pragma once

#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "content_groups.h"
#include "folder_watcher.h"
#include "regenerator.h"

namespace live {

struct LiveSetup {
    std::string contentDir;   // the sources (content/)
    std::string characters;   // content/characters.lc
    GeneratorSetup generator;
    // A change starts the generator after this much quiet: editors write a
    // file in several steps.
    double quietSeconds = 0.15;
};

struct LiveBatch {
    std::vector<std::string> written;  // pack names replaced (caches already purged)
    std::vector<GroupResult> failed;   // runs that failed; their old files stay
};

// The setup of this build tree: the sources it was configured from, its
// generator, stamps and voice cache, writing into `packDir`, with scratch
// folders in the build folder's `scratchName` (one per program, so two
// watchers never share one).
LiveSetup buildTreeSetup(const std::string& packDir, const std::string& scratchName);

class LiveContent {
public:
    explicit LiveContent(const LiveSetup& setup);

    bool ok() const { return watcher_->ok(); }
    const std::string& error() const { return watcher_->error(); }

    // Reads the file changes, starts and finishes generator runs. True when
    // a batch of runs has ended (every run requested so far); `batch` then
    // says what happened. Main thread; never blocks.
    bool update(LiveBatch& batch);
    // Regenerates these groups (absolute .lc paths) as if they had changed.
    void regenerate(const std::vector<std::string>& groups);
    // A change seen, a run waiting or going.
    bool busy() const { return !pending_.empty() || !regenerator_.idle(); }

    // Groups whose last run failed, with the error line; a later good run
    // of the group removes it.
    const std::map<std::string, std::string>& failures() const { return failures_; }
    const ContentGroups& groups() const { return groups_; }

private:
    using Clock = std::chrono::steady_clock;
    void watchFolders();

    LiveSetup setup_;
    ContentGroups groups_;
    std::unique_ptr<FolderWatcher> watcher_;
    Regenerator regenerator_;
    std::set<std::string> pending_;  // groups changed, not yet handed to the generator
    Clock::time_point lastChange_;
    bool batchOpen_ = false;
    LiveBatch current_;
    std::map<std::string, std::string> failures_;
};

}  // namespace live
