/*
 * Reports changed files below the root folders through one of two implementations chosen at
 * compile time. On Linux the constructor puts an inotify watch on each folder, and poll() drains
 * the event queue, turning descriptors back into paths through folders_. Elsewhere poll() walks
 * the roots again and keeps modification times in seen_. In both, watchTree() does the walking,
 * and the constructor passes it no list, so files that exist at the start are not reported.
 */
#include "folder_watcher.h"

#include <filesystem>
#include <set>
#include <system_error>

#ifdef __linux__
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#endif

namespace live {
namespace fs = std::filesystem;

#ifdef __linux__

namespace {
// Editors save in place (close after write) or write a new file and move it
// over the old one; removals matter too (a real file that went away).
constexpr uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM;
// IN_CREATE is asked for because of new subfolders, which need a watch of their own. A newly
// created file is not reported on that event but when its writer closes it, since kFileEvents
// lacks IN_CREATE.
constexpr uint32_t kFolderEvents = kFileEvents | IN_CREATE | IN_DELETE_SELF;
}  // namespace

FolderWatcher::FolderWatcher(const std::vector<std::string>& roots) : roots_(roots) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) {
        error_ = std::string("inotify: ") + std::strerror(errno);
        return;
    }
    for (const std::string& root : roots_) watchTree(root, nullptr);
}

FolderWatcher::~FolderWatcher() {
    if (fd_ >= 0) close(fd_);
}

// With `found` null this is the first walk, where a missing folder is an error. With a list it is
// a folder that appeared during poll(), which may be gone again already, so that case stays
// silent.
void FolderWatcher::watchTree(const std::string& folder, std::vector<std::string>* found) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        if (error_.empty() && !found) error_ = "no folder " + folder;
        return;
    }
    // The watch comes before the listing: a file written in between may then be seen twice, which
    // poll()'s set merges, but is not missed.
    int wd = inotify_add_watch(fd_, folder.c_str(), kFolderEvents);
    if (wd < 0) {
        if (error_.empty()) error_ = "cannot watch " + folder + ": " + std::strerror(errno);
        return;
    }
    // inotify gives the same descriptor for a folder it already watches, so a folder renamed
    // inside the tree gets its new path here.
    folders_[wd] = folder;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (it->is_directory(ec))
            watchTree(it->path().string(), found);
        else if (found)
            found->push_back(it->path().string());  // files of a folder that appeared whole
    }
}

std::vector<std::string> FolderWatcher::poll() {
    std::set<std::string> changed;
    if (fd_ < 0) return {};
    // The events are read in place as structs, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;  // EAGAIN: nothing more for now
        for (char* p = buffer; p < buffer + n;) {
            auto* e = reinterpret_cast<inotify_event*>(p);
            // One read can return several events of different length. The name follows the 16-byte
            // header, padded to e->len: with a len of 16 the next event starts 32 bytes on.
            p += sizeof(inotify_event) + e->len;
            auto folder = folders_.find(e->wd);
            if (folder == folders_.end()) continue;
            // The kernel has dropped this watch, for example because the folder was deleted; its
            // descriptor no longer stands for a folder.
            if (e->mask & IN_IGNORED) {
                folders_.erase(folder);
                continue;
            }
            // Without a name the event is about the watched folder itself, not a file in it.
            if (!e->len) continue;
            std::string path = folder->second + "/" + e->name;
            if (e->mask & IN_ISDIR) {
                if (e->mask & (IN_CREATE | IN_MOVED_TO)) {
                    std::vector<std::string> files;
                    watchTree(path, &files);
                    // Files that were in the folder before its watch existed raise no events, so
                    // the walk supplies them.
                    changed.insert(files.begin(), files.end());
                }
                continue;
            }
            if (e->mask & kFileEvents) changed.insert(path);
        }
    }
    return {changed.begin(), changed.end()};
}

#else

FolderWatcher::FolderWatcher(const std::vector<std::string>& roots) : roots_(roots) {
    for (const std::string& root : roots_) watchTree(root, nullptr);
}

FolderWatcher::~FolderWatcher() = default;

void FolderWatcher::watchTree(const std::string& folder, std::vector<std::string>* found) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        if (error_.empty()) error_ = "no folder " + folder;
        return;
    }
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        long long t = static_cast<long long>(it->last_write_time(ec).time_since_epoch().count());
        std::string path = it->path().string();
        auto old = seen_.find(path);
        if (found && (old == seen_.end() || old->second != t)) found->push_back(path);
        seen_[path] = t;
    }
}

std::vector<std::string> FolderWatcher::poll() {
    std::vector<std::string> changed;
    std::map<std::string, long long> before = seen_;
    seen_.clear();
    for (const std::string& root : roots_) watchTree(root, &changed);
    // A path known before this walk and not met during it has gone, and a removal counts as a
    // change.
    for (const auto& [path, t] : before)
        if (!seen_.count(path)) changed.push_back(path);
    return changed;
}

#endif

}  // namespace live
