/*
 * Carries a file change from the watcher to a finished batch, one step per frame in update().
 * Changed paths become groups in pending_, which go to the regenerator after the quiet time; its
 * results collect in current_ until nothing is pending, queued or running, and then leave as one
 * batch. failures_ outlives the batches and holds the latest error of each group that still fails.
 */
#include "live_content.h"

#include <algorithm>

#include "cache_purge.h"

namespace live {

LiveSetup buildTreeSetup(const std::string& packDir, const std::string& scratchName) {
    LiveSetup s;
    s.contentDir = LUMORA_LIVE_SOURCE_CONTENT;
    s.characters = s.contentDir + "/characters.lc";
    s.generator.program = LUMORA_LIVE_CONTENTGEN;
    s.generator.packDir = packDir;
    s.generator.stampDir = std::string(LUMORA_LIVE_BUILD_DIR) + "/content-stamps";
    s.generator.cacheDir = std::string(LUMORA_LIVE_BUILD_DIR) + "/content-cache";
    s.generator.stagingDir = std::string(LUMORA_LIVE_BUILD_DIR) + "/" + scratchName;
    return s;
}

// regenerator_ keeps a reference to groups_, so groups_ has to stay declared before it: built
// first, destroyed last.
LiveContent::LiveContent(const LiveSetup& setup)
    : setup_(setup), groups_(setup.contentDir, setup.characters), regenerator_(groups_, setup.generator) {
    watchFolders();
}

void LiveContent::watchFolders() {
    std::vector<std::string> roots = {groups_.contentDir()};
    for (const std::string& f : groups_.outsideFolders()) roots.push_back(f);
    watcher_ = std::make_unique<FolderWatcher>(roots);
}

// Groups asked for here also wait out the quiet time, and join changes already pending.
void LiveContent::regenerate(const std::vector<std::string>& groups) {
    pending_.insert(groups.begin(), groups.end());
    lastChange_ = Clock::now();
}

bool LiveContent::update(LiveBatch& batch) {
    bool sourcesChanged = false;
    for (const std::string& path : watcher_->poll()) {
        const std::vector<std::string> groups = groups_.groupsFor(path);
        pending_.insert(groups.begin(), groups.end());
        // Only a path that feeds a group restarts the quiet time; saving an ignored file does not
        // delay a run.
        if (!groups.empty()) lastChange_ = Clock::now();
        sourcesChanged = sourcesChanged || (path.size() > 3 && path.compare(path.size() - 3, 3, ".lc") == 0);
    }
    // A source may now copy real files from somewhere else.
    if (sourcesChanged) {
        std::vector<std::string> before = groups_.outsideFolders();
        groups_.scanRealFiles();
        if (groups_.outsideFolders() != before) watchFolders();
    }
    const double quiet = std::chrono::duration<double>(Clock::now() - lastChange_).count();
    // With quietSeconds at 0.15, saves seen at 0.00 and 0.10 s lead to one request, at 0.25 s or
    // the first frame after it.
    if (!pending_.empty() && quiet >= setup_.quietSeconds) {
        regenerator_.request({pending_.begin(), pending_.end()});
        pending_.clear();
        batchOpen_ = true;
    }

    std::vector<GroupResult> finished;
    regenerator_.poll(finished);
    for (GroupResult& r : finished) {
        if (r.ok) {
            failures_.erase(r.group);
            // The files are in the pack by now. The caches have to drop the old ones before the
            // caller hears of the batch and rebuilds from them.
            forgetCachedFiles(r.written);
            current_.written.insert(current_.written.end(), r.written.begin(), r.written.end());
        } else {
            failures_[r.group] = r.error;
            current_.failed.push_back(std::move(r));
        }
    }
    // A change that arrives during a run keeps the batch open, so its results join this batch and
    // the caller rebuilds once.
    if (!batchOpen_ || !regenerator_.idle() || !pending_.empty()) return false;
    batchOpen_ = false;
    batch = std::move(current_);
    // A moved-from batch has no guaranteed content, so the next one starts from a fresh object.
    current_ = LiveBatch();
    return true;
}

}  // namespace live
