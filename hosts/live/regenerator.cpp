/*
 * Runs the generator as child processes and moves the output of good runs into the pack. request()
 * only queues; poll() first reaps ended children through finish(), then fills the free slots
 * through start(). Each run has a scratch folder named after its group, with a .stamp and a .log
 * file beside it, so one group must not run twice at a time. finish() reads the log for the error,
 * or the stamp for the names of the files to move.
 */
#include "regenerator.h"

#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "engine/core/file_utils.h"

namespace live {
namespace fs = std::filesystem;

namespace {

// Serves both for a child that could not run the program and, in poll(), for a child whose status
// is lost.
constexpr int kExecFailed = 127;
constexpr const char* kVoiceJobs = "2";  // as the build passes

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// For the lines "reading", "content/x.lc:12: error: bad" and "stopped" the middle one is returned;
// without it the result would be "stopped". Empty lines are passed over, so a trailing one does
// not hide the last message.
std::string firstErrorLine(const std::string& output) {
    std::istringstream lines(output);
    std::string last;
    for (std::string line; std::getline(lines, line);) {
        if (line.find(": error: ") != std::string::npos) return line;
        if (!line.empty()) last = line;
    }
    return last;
}

Regenerator::Regenerator(const ContentGroups& groups, GeneratorSetup setup) : groups_(groups), setup_(std::move(setup)) {
    // With 0 slots poll() would start nothing, the queue would not drain and idle() would stay
    // false.
    setup_.parallelRuns = std::max(1, setup_.parallelRuns);
}

Regenerator::~Regenerator() {
    for (auto& [pid, run] : running_) {
        kill(pid, SIGTERM);
        // The child has to end before its folder is removed, or it could still be writing there.
        // The wait also reaps it; unlike poll(), it blocks.
        waitpid(pid, nullptr, 0);
        std::error_code ec;
        fs::remove_all(run.stage, ec);
    }
}

// A group waiting in the queue is not added twice. One that is running is queued again, since its
// run may have read the sources before the latest change.
void Regenerator::request(const std::vector<std::string>& groups) {
    for (const std::string& g : groups)
        if (std::find(queue_.begin(), queue_.end(), g) == queue_.end()) queue_.push_back(g);
}

bool Regenerator::start(const std::string& group, std::string& why) {
    std::string name = groups_.stampName(group);
    // "houses__backgrounds.lc.stamp" becomes "houses__backgrounds.lc", the name shared by the
    // scratch folder, its stamp and its log.
    name.resize(name.size() - std::strlen(".stamp"));
    const std::string stage = setup_.stagingDir + "/" + name;
    std::error_code ec;
    // Leftovers of an earlier run must not pass for output of this one. Errors here do not count:
    // each call sets ec anew, so the check below sees only create_directories().
    fs::remove_all(stage, ec);
    fs::remove(stage + ".stamp", ec);
    fs::create_directories(stage, ec);
    if (ec) {
        why = "cannot make the scratch folder " + stage + ": " + ec.message();
        return false;
    }
    if (!setup_.cacheDir.empty()) fs::create_directories(setup_.cacheDir, ec);
    // The generator runs beside the content folder, so its messages name
    // files as "content/<folder>/<file>.lc:LINE".
    const std::string workDir = fs::path(groups_.contentDir()).parent_path().string();
    const std::string log = stage + ".log";
    std::vector<std::string> args = {setup_.program, "--out", stage, "--characters",
                                     groups_.displayPath(groups_.characters())};
    if (!setup_.cacheDir.empty()) args.insert(args.end(), {"--cache", setup_.cacheDir});
    args.insert(args.end(), {"--stamp", stage + ".stamp", "--jobs", kVoiceJobs, groups_.displayPath(group)});
    // Built before the fork, because the child must not allocate memory. The pointers lead into
    // the strings of args, which must not change from here on.
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    const pid_t pid = fork();
    if (pid < 0) {
        why = std::string("cannot start the generator: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out >= 0) {
            // The copies on 1 and 2 stay open across execv(), while `out` itself closes. If the
            // log could not be opened, the child keeps the game's own output.
            dup2(out, 1);
            dup2(out, 2);
        }
        if (chdir(workDir.c_str()) != 0) _exit(kExecFailed);
        execv(argv[0], argv.data());
        // Reached only when execv() failed. The text goes to the log, where finish() picks it up
        // as the last line.
        static const char kNoProgram[] = "lumora-contentgen: cannot run the generator program\n";
        if (write(2, kNoProgram, sizeof kNoProgram - 1) < 0) {}
        // _exit() skips the exit handlers and stdio buffers copied from the game, which must not
        // run a second time in the child.
        _exit(kExecFailed);
    }
    running_[pid] = Run{group, stage};
    return true;
}

bool Regenerator::moveIntoPack(const std::string& stage, const std::string& name, std::string& why) {
    const std::string from = stage + "/" + name, to = setup_.packDir + "/" + name;
    // Within one file system the rename replaces the old file in a single step, so a reader gets
    // either the old or the new one.
    if (std::rename(from.c_str(), to.c_str()) == 0) return true;
    if (errno != EXDEV) {
        why = "cannot move " + name + " into the pack: " + std::strerror(errno);
        return false;
    }
    // Another file system: a copy, still written atomically.
    const std::string bytes = readWhole(from);
    if (!eng::FileUtils::writeFileAtomically(to, bytes.data(), bytes.size())) {
        why = "cannot write " + to;
        return false;
    }
    return true;
}

GroupResult Regenerator::finish(const Run& run, int status) {
    GroupResult r;
    r.group = run.group;
    std::error_code ec;
    // Success means a normal end with status 0; a signal or another status takes the error path
    // and moves nothing.
    const bool exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!exited) {
        r.error = firstErrorLine(readWhole(run.stage + ".log"));
        // A silent run still needs a message, such as "content/houses/x.lc: the generator was
        // stopped by signal 11".
        if (r.error.empty())
            r.error = groups_.displayPath(run.group) + ": the generator " +
                      (WIFSIGNALED(status) ? "was stopped by signal " + std::to_string(WTERMSIG(status))
                                           : "ended with status " + std::to_string(WEXITSTATUS(status)));
    } else {
        // The stamp is read as a list of file names, one to a line, relative to the scratch folder
        // and to the pack alike.
        std::ifstream stamp(run.stage + ".stamp");
        std::vector<std::string> names;
        for (std::string line; std::getline(stamp, line);)
            if (!line.empty()) names.push_back(line);
        fs::create_directories(setup_.packDir, ec);
        std::string why;
        for (const std::string& name : names) {
            if (!moveIntoPack(run.stage, name, why)) break;
            r.written.push_back(name);
        }
        // The build's stamp is replaced only after every listed file has arrived, so it does not
        // vouch for files that are not in the pack.
        if (why.empty()) {
            fs::create_directories(setup_.stampDir, ec);
            const std::string stampTo = setup_.stampDir + "/" + groups_.stampName(run.group);
            if (std::rename((run.stage + ".stamp").c_str(), stampTo.c_str()) != 0) {
                // The build then regenerates the group once more; no harm.
                fs::copy_file(run.stage + ".stamp", stampTo, fs::copy_options::overwrite_existing, ec);
            }
            r.ok = true;
        } else {
            r.error = groups_.displayPath(run.group) + ": " + why;
        }
    }
    // The log and the stamp have been read by now, and the group's next run uses the same names.
    fs::remove_all(run.stage, ec);
    fs::remove(run.stage + ".stamp", ec);
    fs::remove(run.stage + ".log", ec);
    return r;
}

void Regenerator::poll(std::vector<GroupResult>& finished) {
    // Ended runs come first, so the slots they free can be filled in the same call.
    for (auto it = running_.begin(); it != running_.end();) {
        int status = 0;
        const pid_t done = waitpid(it->first, &status, WNOHANG);
        if (done == 0) {
            ++it;
            continue;
        }
        // The exit status sits in the second byte: 127 << 8 is 32512, which WEXITSTATUS turns back
        // into 127.
        if (done < 0) status = kExecFailed << 8;  // lost: count it as failed
        finished.push_back(finish(it->second, status));
        it = running_.erase(it);
    }
    // A group already running waits for its run to end, then runs again.
    for (auto it = queue_.begin(); it != queue_.end() && static_cast<int>(running_.size()) < setup_.parallelRuns;) {
        bool busy = std::any_of(running_.begin(), running_.end(), [&](const auto& r) { return r.second.group == *it; });
        if (busy) {
            ++it;
            continue;
        }
        std::string why;
        // A run that could not start takes no slot. Its failure is reported at once and the group
        // leaves the queue, so it is not tried again every frame.
        if (!start(*it, why)) {
            GroupResult r;
            r.group = *it;
            r.error = groups_.displayPath(*it) + ": " + why;
            finished.push_back(std::move(r));
        }
        it = queue_.erase(it);
    }
}

}  // namespace live
