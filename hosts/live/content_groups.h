// Which source groups a changed file belongs to, following the content
// build (content/CMakeLists.txt): every *.lc file below the content folder
// is one group; characters.lc feeds every group; any other file is an
// input of the groups in its folder (a real file a `file` entry copies), or
// of the nearest folder above that has groups, and of the groups whose
// `file ... from=` names it (which may lie outside the content folder).
#pragma once

#include <map>
#include <string>
#include <vector>

namespace live {

class ContentGroups {
public:
    // `contentDir`: the sources' folder; `characters`: its characters.lc.
    ContentGroups(std::string contentDir, std::string characters);

    // The groups (absolute .lc paths, sorted) that `changedPath` feeds;
    // empty for files the build ignores (CMakeLists.txt, *.md, editors'
    // backup and swap files) and paths outside the content folder.
    std::vector<std::string> groupsFor(const std::string& changedPath) const;
    // Every group, sorted.
    std::vector<std::string> all() const;
    // Folders outside the content folder that `file` entries copy from
    // (read from the sources now; call again after a source changed).
    std::vector<std::string> outsideFolders() const;
    // Re-reads which real files the groups' `file` entries copy.
    void scanRealFiles();

    // The build's stamp name of a group: "houses/backgrounds.lc" ->
    // "houses__backgrounds.lc.stamp".
    std::string stampName(const std::string& group) const;
    // The group's path from the content folder's parent ("content/houses/x.lc"):
    // the generator runs there, so its messages name files that way.
    std::string displayPath(const std::string& group) const;

    const std::string& contentDir() const { return contentDir_; }
    const std::string& characters() const { return characters_; }

private:
    bool inside(const std::string& path) const;
    std::vector<std::string> groupsIn(const std::string& folder) const;

    std::string contentDir_;
    std::string characters_;
    std::multimap<std::string, std::string> realFiles_;  // copied file -> group
};

}  // namespace live
