// Tells which files changed below a few folders, without blocking.
//
// On Linux it listens with inotify (one watch per folder, folders made later
// are watched as they appear); elsewhere it compares modification times on
// every poll. Either way poll() hands out each changed path once.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace live {

class FolderWatcher {
public:
    // Watches every folder below each root (the roots included).
    explicit FolderWatcher(const std::vector<std::string>& roots);
    ~FolderWatcher();
    FolderWatcher(const FolderWatcher&) = delete;
    FolderWatcher& operator=(const FolderWatcher&) = delete;

    // False when the system refused to watch (error() says why).
    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }

    // Files written, moved in or removed since the last call, as absolute
    // paths, each once, in no particular order.
    std::vector<std::string> poll();

private:
    void watchTree(const std::string& folder, std::vector<std::string>* found);

    std::string error_;
    std::vector<std::string> roots_;
#ifdef __linux__
    int fd_ = -1;
    std::map<int, std::string> folders_;  // watch descriptor -> folder
#else
    std::map<std::string, long long> seen_;  // path -> modification time
#endif
};

}  // namespace live
