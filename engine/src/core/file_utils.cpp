#include "engine/core/file_utils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "engine/core/asset_misses.h"
#include "engine/core/log.h"

namespace eng {
namespace {

struct FileState {
    std::vector<std::string> searchPaths;
    std::string writablePath;
};

FileState& state() {
    static FileState* s = new FileState();
    return *s;
}

bool isRegularFile(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Content names are plain relative names; refuse ones that climb out of the
// search folders.
bool isSafeRelativeName(const std::string& name) {
    if (name.empty()) return false;
    for (size_t begin = 0; begin <= name.size();) {
        size_t end = name.find('/', begin);
        if (end == std::string::npos) end = name.size();
        if (std::string_view(name).substr(begin, end - begin) == "..") return false;
        begin = end + 1;
    }
    return true;
}

}  // namespace

void FileUtils::setSearchPaths(const std::vector<std::string>& folders) { state().searchPaths = folders; }

void FileUtils::addSearchPath(const std::string& folder, bool front) {
    auto& paths = state().searchPaths;
    if (front)
        paths.insert(paths.begin(), folder);
    else
        paths.push_back(folder);
}

const std::vector<std::string>& FileUtils::getSearchPaths() { return state().searchPaths; }

std::string FileUtils::fullPathForFilename(const std::string& name) {
    if (name.empty()) return {};
    if (name[0] == '/') return isRegularFile(name) ? name : std::string();
    if (!isSafeRelativeName(name)) return {};
    for (const std::string& folder : state().searchPaths) {
        std::string candidate = folder.empty() ? name : folder + "/" + name;
        if (isRegularFile(candidate)) return candidate;
    }
    return {};
}

namespace {

// Reads a whole file into a byte vector or a string. Plain system calls: a
// file stream and a copy from bytes to text cost a room switch more than
// reading its layout's JSON.
template <class Buffer>
bool readWhole(const std::string& name, Buffer& out) {
    out.clear();
    std::string path = FileUtils::fullPathForFilename(name);
    if (path.empty()) {
        reportMissingAsset(AssetKind::File, name);
        return false;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        ENG_WARN("files", "cannot open \"%s\"", path.c_str());
        reportMissingAsset(AssetKind::File, name);
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || st.st_size < 0) {
        ENG_WARN("files", "cannot read \"%s\"", path.c_str());
        ::close(fd);
        return false;
    }
    const size_t size = static_cast<size_t>(st.st_size);
    out.resize(size);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, reinterpret_cast<char*>(out.data()) + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::close(fd);
    if (done != size) {
        ENG_WARN("files", "short read of \"%s\"", path.c_str());
        out.clear();
        return false;
    }
    return true;
}

}  // namespace

bool FileUtils::readFile(const std::string& name, std::vector<uint8_t>& out) { return readWhole(name, out); }

bool FileUtils::readText(const std::string& name, std::string& out) { return readWhole(name, out); }

void FileUtils::setWritablePath(const std::string& folder) { state().writablePath = folder; }

const std::string& FileUtils::getWritablePath() {
    FileState& s = state();
    if (!s.writablePath.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(s.writablePath, ec);
    }
    return s.writablePath;
}

bool FileUtils::writeFileAtomically(const std::string& absolutePath, const void* data, size_t size) {
    std::string tmp = absolutePath + ".tmp";
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        ENG_WARN("files", "cannot write \"%s\": %s", tmp.c_str(), std::strerror(errno));
        return false;
    }
    const auto* p = static_cast<const uint8_t*>(data);
    size_t left = size;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            ENG_WARN("files", "cannot write \"%s\": %s", tmp.c_str(), std::strerror(errno));
            ::close(fd);
            ::unlink(tmp.c_str());
            return false;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        ENG_WARN("files", "cannot flush \"%s\": %s", tmp.c_str(), std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), absolutePath.c_str()) != 0) {
        ENG_WARN("files", "cannot replace \"%s\": %s", absolutePath.c_str(), std::strerror(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    // The rename lives in the folder: sync it too, so that after a power cut
    // the name points at the old file or the new one, never at nothing.
    const std::string folder = std::filesystem::path(absolutePath).parent_path().string();
    const int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // File systems that cannot sync a folder (a browser's, some mounts) say
    // so with EINVAL or ENOTSUP: nothing more can be done there.
    if ((dir < 0 || ::fsync(dir) != 0) && errno != EINVAL && errno != ENOTSUP && errno != ENOSYS)
        ENG_WARN("files", "cannot sync the folder of \"%s\": %s", absolutePath.c_str(), std::strerror(errno));
    if (dir >= 0) ::close(dir);
    return true;
}

}  // namespace eng
