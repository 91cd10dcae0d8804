#include "engine/storage/key_value_store.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <vector>

#include "engine/core/file_utils.h"
#include "engine/core/log.h"

namespace eng {
namespace {

constexpr const char* kHeader = "lumora-store 1";

std::unique_ptr<KeyValueStore>& instanceSlot() {
    // Leaked on purpose: see the header (the host flushes before exit).
    static auto* slot = new std::unique_ptr<KeyValueStore>(std::make_unique<MemoryKeyValueStore>());
    return *slot;
}

// Keys and texts are written escaped so that every entry is one line and
// the key never contains a space.
std::string escape(const std::string& s, bool escapeSpace) {
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case ' ':
                if (escapeSpace) out += "\\s";
                else out += c;
                break;
            default: out += c;
        }
    }
    return out;
}

bool unescape(const std::string& s, std::string& out) {
    out.clear();
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (++i >= s.size()) return false;
        switch (s[i]) {
            case '\\': out += '\\'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 's': out += ' '; break;
            default: return false;
        }
    }
    return true;
}

bool parseInt(const std::string& s, int& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    if (errno || *end || v < INT_MIN || v > INT_MAX) return false;
    out = static_cast<int>(v);
    return true;
}

bool parseFloat(const std::string& s, float& out) {
    if (s.empty()) return false;
    errno = 0;
    char* end = nullptr;
    out = std::strtof(s.c_str(), &end);
    return !errno && !*end;
}

}  // namespace

// ---- KeyValueStore ---------------------------------------------------------

KeyValueStore& KeyValueStore::getInstance() { return *instanceSlot(); }

void KeyValueStore::setInstance(std::unique_ptr<KeyValueStore> store) {
    instanceSlot() = store ? std::move(store) : std::make_unique<MemoryKeyValueStore>();
}

const char* KeyValueStore::typeName(Type t) {
    switch (t) {
        case Type::Bool: return "bool";
        case Type::Integer: return "integer";
        case Type::Float: return "float";
        case Type::String: return "string";
    }
    return "?";
}

const KeyValueStore::Value* KeyValueStore::get(const std::string& key, Type wanted) const {
    auto it = values_.find(key);
    if (it == values_.end()) return nullptr;
    const Type have = it->second.type;
    const bool ok = have == wanted || (wanted == Type::Integer && have == Type::Bool) ||
                    (wanted == Type::Bool && have == Type::Integer) ||
                    (wanted == Type::Float && (have == Type::Integer || have == Type::Bool));
    if (ok) return &it->second;
    if (warnedKeys_.insert(key).second) {
        ENG_WARN("store", "key '%s' holds a %s, read as %s; using the default", key.c_str(), typeName(have),
                 typeName(wanted));
    }
    return nullptr;
}

void KeyValueStore::set(const std::string& key, Value v) {
    ENG_FAIL_IF(key.empty(), , "empty key refused");
    warnedKeys_.erase(key);
    values_[key] = std::move(v);
    dirty_ = true;
}

bool KeyValueStore::getBoolForKey(const std::string& key, bool defaultValue) const {
    const Value* v = get(key, Type::Bool);
    return v ? v->integer != 0 : defaultValue;
}

int KeyValueStore::getIntegerForKey(const std::string& key, int defaultValue) const {
    const Value* v = get(key, Type::Integer);
    return v ? v->integer : defaultValue;
}

float KeyValueStore::getFloatForKey(const std::string& key, float defaultValue) const {
    const Value* v = get(key, Type::Float);
    if (!v) return defaultValue;
    return v->type == Type::Float ? v->real : static_cast<float>(v->integer);
}

std::string KeyValueStore::getStringForKey(const std::string& key, const std::string& defaultValue) const {
    const Value* v = get(key, Type::String);
    return v ? v->text : defaultValue;
}

void KeyValueStore::setBoolForKey(const std::string& key, bool value) {
    Value v;
    v.type = Type::Bool;
    v.integer = value ? 1 : 0;
    set(key, std::move(v));
}

void KeyValueStore::setIntegerForKey(const std::string& key, int value) {
    Value v;
    v.type = Type::Integer;
    v.integer = value;
    set(key, std::move(v));
}

void KeyValueStore::setFloatForKey(const std::string& key, float value) {
    Value v;
    v.type = Type::Float;
    v.real = value;
    set(key, std::move(v));
}

void KeyValueStore::setStringForKey(const std::string& key, const std::string& value) {
    Value v;
    v.type = Type::String;
    v.text = value;
    set(key, std::move(v));
}

void KeyValueStore::deleteValueForKey(const std::string& key) {
    if (values_.erase(key)) dirty_ = true;
}

// ---- FileKeyValueStore -------------------------------------------------------

FileKeyValueStore::FileKeyValueStore(const std::string& absolutePath) : path_(absolutePath) { load(); }

FileKeyValueStore::~FileKeyValueStore() {
    if (dirty_) flush();
}

std::string FileKeyValueStore::serialize(const std::map<std::string, Value>& values) {
    std::string out = kHeader;
    out += '\n';
    char number[64];
    for (const auto& [key, v] : values) {
        switch (v.type) {
            case Type::Bool: out += "b "; out += escape(key, true); out += v.integer ? " 1" : " 0"; break;
            case Type::Integer:
                std::snprintf(number, sizeof number, " %d", v.integer);
                out += "i " + escape(key, true) + number;
                break;
            case Type::Float:
                std::snprintf(number, sizeof number, " %.9g", static_cast<double>(v.real));
                out += "f " + escape(key, true) + number;
                break;
            case Type::String: out += "s " + escape(key, true) + " " + escape(v.text, false); break;
        }
        out += '\n';
    }
    out += "end " + std::to_string(values.size()) + "\n";
    return out;
}

bool FileKeyValueStore::parse(const std::string& text, std::map<std::string, Value>& out, std::string& why) {
    out.clear();
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        const size_t nl = text.find('\n', pos);
        if (nl == std::string::npos) {
            why = "last line is cut off";
            return false;
        }
        lines.push_back(text.substr(pos, nl - pos));
        pos = nl + 1;
    }
    if (lines.empty() || lines.front() != kHeader) {
        why = "missing header \"" + std::string(kHeader) + "\"";
        return false;
    }
    if (lines.size() < 2 || lines.back().rfind("end ", 0) != 0) {
        why = "missing end line (file cut short?)";
        return false;
    }
    for (size_t i = 1; i + 1 < lines.size(); ++i) {
        const std::string& line = lines[i];
        const std::string where = "line " + std::to_string(i + 1);
        const size_t s1 = line.find(' ');
        const size_t s2 = s1 == std::string::npos ? s1 : line.find(' ', s1 + 1);
        if (s1 != 1 || s2 == std::string::npos) {
            why = where + ": not \"<type> <key> <value>\"";
            return false;
        }
        std::string key;
        if (!unescape(line.substr(2, s2 - 2), key) || key.empty()) {
            why = where + ": bad key";
            return false;
        }
        const std::string raw = line.substr(s2 + 1);
        Value v;
        bool ok = false;
        switch (line[0]) {
            case 'b':
                v.type = Type::Bool;
                ok = raw == "0" || raw == "1";
                v.integer = raw == "1";
                break;
            case 'i': v.type = Type::Integer; ok = parseInt(raw, v.integer); break;
            case 'f': v.type = Type::Float; ok = parseFloat(raw, v.real); break;
            case 's': v.type = Type::String; ok = unescape(raw, v.text); break;
            default: break;
        }
        if (!ok) {
            why = where + ": bad value for '" + key + "'";
            return false;
        }
        if (!out.emplace(key, std::move(v)).second) {
            why = where + ": key '" + key + "' appears twice";
            return false;
        }
    }
    int count = -1;
    if (!parseInt(lines.back().substr(4), count) || count != static_cast<int>(out.size())) {
        why = "end line does not match the " + std::to_string(out.size()) + " entries";
        return false;
    }
    return true;
}

namespace {

// Reads a whole regular file. False when it cannot be read; `exists` tells
// a missing file from an unreadable one.
bool readWhole(const std::string& path, std::string& text, bool& exists) {
    struct stat st {};
    exists = !(::stat(path.c_str(), &st) != 0 && errno == ENOENT);
    if (!exists || !S_ISREG(st.st_mode)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buf;
    buf << in.rdbuf();
    text = buf.str();
    return !in.bad();
}

// Damaged files are kept apart, never over an earlier one: "<file>.damaged-N"
// with the first free N. Returns the name used, or "" when none was kept.
std::string keepDamagedCopy(const std::string& path, const std::string& text) {
    constexpr int kMostCopies = 20;
    for (int n = 1; n <= kMostCopies; ++n) {
        const std::string copy = path + ".damaged-" + std::to_string(n);
        struct stat st {};
        if (::stat(copy.c_str(), &st) == 0 || errno != ENOENT) continue;
        return FileUtils::writeFileAtomically(copy, text.data(), text.size()) ? copy : std::string();
    }
    return {};
}

}  // namespace

std::string FileKeyValueStore::lastGoodPath() const { return path_ + ".last-good"; }

void FileKeyValueStore::load() {
    std::string text, why;
    bool exists = false;
    const bool readOk = readWhole(path_, text, exists);
    std::map<std::string, Value> parsed;
    if (readOk && parse(text, parsed, why)) {
        values_ = std::move(parsed);
        return;
    }
    if (!readOk) why = exists ? "cannot be read" : "missing";

    // The current file is missing or damaged: the last good copy (written
    // beside it by every flush) holds what the player had.
    std::string lastGood, lastWhy;
    bool lastExists = false;
    const bool haveLastGood = readWhole(lastGoodPath(), lastGood, lastExists) && parse(lastGood, parsed, lastWhy);
    if (!exists && !lastExists) return;  // first launch

    damaged_ = exists;
    const std::string kept = readOk ? keepDamagedCopy(path_, text) : std::string();
    const std::string keptNote = kept.empty() ? std::string() : "; the damaged file is kept as '" + kept + "'";
    if (haveLastGood) {
        values_ = std::move(parsed);
        recovered_ = true;
        dirty_ = true;  // the next flush puts the recovered values back in place
        ENG_WARN("store", "saved values file '%s' is %s (%s); starting from the last good copy '%s'%s", path_.c_str(),
                 exists ? "damaged" : "missing", why.c_str(), lastGoodPath().c_str(), keptNote.c_str());
        return;
    }
    if (!exists) return;
    ENG_WARN("store", "saved values file '%s' is damaged (%s) and there is no good copy (%s); using defaults%s",
             path_.c_str(), why.c_str(), lastExists ? lastWhy.c_str() : "none kept", keptNote.c_str());
}

bool FileKeyValueStore::flush() {
    if (!dirty_) return true;
    const std::string text = serialize(values_);
    if (!FileUtils::writeFileAtomically(path_, text.data(), text.size())) {
        ENG_WARN("store", "could not save '%s'; values kept in memory", path_.c_str());
        return false;
    }
    // Then the copy: a cut between the two writes leaves a good current file
    // and the previous good copy.
    if (!FileUtils::writeFileAtomically(lastGoodPath(), text.data(), text.size()))
        ENG_WARN("store", "could not keep the last good copy '%s'", lastGoodPath().c_str());
    dirty_ = false;
    damaged_ = false;
    return true;
}

}  // namespace eng
