/*
 * Works out which .lc group files a changed file belongs to. A scan of the groups' "file" lines
 * records the real files they copy, some of them outside the content folder; groupsFor() joins
 * that record with a search of the folders around the changed file. Folders are read afresh on
 * each query, but the record is as old as the last scanRealFiles(), so an edited "file" line
 * counts only after another scan. Paths are compared as plain text, so both sides go through
 * normal() first.
 */
#include "content_groups.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

namespace live {
namespace fs = std::filesystem;

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

std::string normal(const std::string& path) {
    // Works on the text alone apart from the current directory, so it also serves for files that
    // were just deleted; symbolic links are not resolved.
    std::error_code ec;
    fs::path p = fs::absolute(path, ec);
    return p.lexically_normal().string();
}

// Files no build step reads: what the CMake glob leaves out, and what
// editors write beside a file while saving it.
bool ignored(const std::string& name) {
    return name.empty() || name[0] == '.' || name == "CMakeLists.txt" || name == "4913" || endsWith(name, ".md") ||
           endsWith(name, "~") || endsWith(name, ".swp") || endsWith(name, ".swx") || endsWith(name, ".tmp");
}

}  // namespace

ContentGroups::ContentGroups(std::string contentDir, std::string characters)
    : contentDir_(normal(contentDir)), characters_(normal(characters)) {
    scanRealFiles();
}

bool ContentGroups::inside(const std::string& path) const {
    // The added slash keeps a sibling out: /p/content2/a.png does not count as inside /p/content.
    return path.compare(0, contentDir_.size() + 1, contentDir_ + "/") == 0;
}

void ContentGroups::scanRealFiles() {
    realFiles_.clear();
    for (const std::string& group : all()) {
        std::ifstream in(group);
        const fs::path folder = fs::path(group).parent_path();
        for (std::string line; std::getline(in, line);) {
            // "file NAME [from=PATH]": the file copied is PATH, else NAME, beside the source.
            std::istringstream words(line);
            std::string kind, name, word, from;
            if (!(words >> kind >> name) || kind != "file") continue;
            while (words >> word)
                if (word.rfind("from=", 0) == 0) from = word.substr(5);
            // In /p/content/ui/menu.lc, "file logo.png from=../../art/logo.png" records
            // /p/art/logo.png for that group.
            realFiles_.emplace(normal((folder / (from.empty() ? name : from)).string()), group);
        }
    }
}

std::vector<std::string> ContentGroups::outsideFolders() const {
    std::set<std::string> out;
    for (const auto& [file, group] : realFiles_)
        if (!inside(file)) out.insert(fs::path(file).parent_path().string());
    return {out.begin(), out.end()};
}

std::vector<std::string> ContentGroups::groupsIn(const std::string& folder) const {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string path = it->path().string();
        if (it->is_regular_file(ec) && endsWith(path, ".lc") && path != characters_) out.push_back(path);
    }
    // Directory iteration has no fixed order; sorting makes the result repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> ContentGroups::all() const {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(contentDir_, ec), end; !ec && it != end; it.increment(ec)) {
        std::string path = it->path().string();
        if (it->is_regular_file(ec) && endsWith(path, ".lc") && path != characters_) out.push_back(path);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> ContentGroups::groupsFor(const std::string& changedPath) const {
    const std::string path = normal(changedPath);
    const fs::path p(path);
    if (ignored(p.filename().string())) return {};
    std::set<std::string> copying;
    // Several groups may copy the same file, and each of them is affected.
    for (auto [it, end] = realFiles_.equal_range(path); it != end; ++it) copying.insert(it->second);
    if (!inside(path)) return {copying.begin(), copying.end()};
    // The characters file is kept out of the groups themselves, and a change to it touches every
    // group.
    if (path == characters_) return all();
    std::error_code ec;
    if (endsWith(path, ".lc")) {
        if (fs::is_regular_file(path, ec)) return {path};
        return {};  // a group that went away: the build forgets it too
    }
    // Climbs to the nearest folder that holds a group. For /p/content/ui/icons/a.png, with no .lc
    // in icons but menu.lc in ui, the answer is ui/menu.lc; groups further up are not asked. The
    // climb ends at the content folder, even if that has none.
    for (fs::path folder = p.parent_path(); folder.string().size() >= contentDir_.size(); folder = folder.parent_path()) {
        std::vector<std::string> groups = groupsIn(folder.string());
        if (!groups.empty() || folder.string() == contentDir_) {
            copying.insert(groups.begin(), groups.end());
            break;
        }
    }
    return {copying.begin(), copying.end()};
}

std::string ContentGroups::stampName(const std::string& group) const {
    std::string out;
    // Flattens the path into one file name, so stamps need no subfolders: ui/menu.lc becomes
    // ui__menu.lc.stamp.
    for (char c : fs::path(group).lexically_relative(contentDir_).string()) out += c == '/' ? std::string("__") : std::string(1, c);
    return out + ".stamp";
}

std::string ContentGroups::displayPath(const std::string& group) const {
    // Relative to the content folder's parent, so the folder's own name stays in front, as in
    // content/ui/menu.lc.
    return fs::path(group).lexically_relative(fs::path(contentDir_).parent_path()).string();
}

}  // namespace live
