// Runs the content generator for source groups, the way the build does (one
// `lumora-contentgen` run per group with its stamp, characters.lc always
// given), but into a scratch folder: only a run that succeeded moves its
// files into the pack, each by a rename, so the game never reads a
// half-written file and a failed run leaves the last good pack alone.
// The runs are child processes; the game keeps playing meanwhile.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "content_groups.h"

namespace live {

struct GeneratorSetup {
    std::string program;     // the lumora-contentgen executable
    std::string packDir;     // the pack the game reads
    std::string stampDir;    // the build's stamps (build/content-stamps)
    std::string cacheDir;    // the voice cache (build/content-cache)
    std::string stagingDir;  // scratch; on the pack's file system
    int parallelRuns = 2;    // generator processes at once
};

struct GroupResult {
    std::string group;                 // absolute .lc path
    bool ok = false;
    std::vector<std::string> written;  // pack names moved into the pack
    std::string error;                 // the generator's first error line
};

class Regenerator {
public:
    Regenerator(const ContentGroups& groups, GeneratorSetup setup);
    // Stops the runs still going (their files never reach the pack).
    ~Regenerator();
    Regenerator(const Regenerator&) = delete;
    Regenerator& operator=(const Regenerator&) = delete;

    // Queues the groups; one already running is run again after it ends.
    void request(const std::vector<std::string>& groups);
    // Starts queued runs, finishes ended ones (appending their results).
    // Never blocks.
    void poll(std::vector<GroupResult>& finished);
    bool idle() const { return queue_.empty() && running_.empty(); }

private:
    struct Run {
        std::string group;
        std::string stage;  // the run's scratch folder
    };
    bool start(const std::string& group, std::string& why);
    GroupResult finish(const Run& run, int status);
    bool moveIntoPack(const std::string& stage, const std::string& name, std::string& why);

    const ContentGroups& groups_;
    GeneratorSetup setup_;
    std::deque<std::string> queue_;
    std::map<int, Run> running_;  // process id -> run
};

// The first line of a generator's output that reports an error
// ("content/x.lc:12: error: ..."), else its last line, else "".
std::string firstErrorLine(const std::string& output);

}  // namespace live
