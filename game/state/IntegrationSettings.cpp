/*
 * Builds the integration settings by layering sources over the defaults in the struct. One table
 * pairs each key with its string member, and both the file parser and the environment pass go
 * through it, so the two accept the same keys. load picks at most one file, applies it through
 * parse, and then lets environment variables overwrite the result.
 */
#include "state/IntegrationSettings.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/core/file_utils.h"
#include "engine/core/log.h"

namespace {

struct SettingField {
    const char* key;
    std::string IntegrationSettings::*field;
};

// A new setting needs an entry here; otherwise parse reports its key as unknown and its
// environment variable is not read. Keys match case-sensitively.
const SettingField kFields[] = {
    {"appname", &IntegrationSettings::appname},       {"apppicname", &IntegrationSettings::apppicname},
    {"appurl", &IntegrationSettings::appurl},         {"bannerid", &IntegrationSettings::bannerid},
    {"amobid", &IntegrationSettings::amobid},         {"cbid", &IntegrationSettings::cbid},
    {"cbsig", &IntegrationSettings::cbsig},           {"mobilecoreid", &IntegrationSettings::mobilecoreid},
    {"UACode", &IntegrationSettings::UACode},
};

// Blank input gives an empty string. The unsigned char casts matter because isspace is undefined
// for negative char values.
std::string trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

const SettingField* findField(const std::string& key) {
    for (const SettingField& f : kFields)
        if (key == f.key) return &f;
    return nullptr;
}

std::string envName(const char* key) {
    std::string name = "LUMORA_";
    for (const char* p = key; *p; ++p) name += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
    return name;
}

}  // namespace

int IntegrationSettings::parse(const std::string& text, const std::string& origin, IntegrationSettings& settings) {
    int set = 0;
    int lineNo = 0;
    size_t pos = 0;
    // Ends because the last line sets pos to size + 1. For "a=1\n" the second pass starts at 4,
    // sees an empty line and skips it.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = trim(text.substr(pos, end - pos));
        pos = end + 1;
        ++lineNo;
        if (line.empty() || line[0] == '#') continue;
        // Only the first '=' splits the line, so "appurl=x?a=b" keeps "x?a=b" as its value.
        size_t eq = line.find('=');
        if (eq == std::string::npos) {
            ENG_WARN("IntegrationSettings", "%s:%d: not a key=value line, skipped", origin.c_str(), lineNo);
            continue;
        }
        std::string key = trim(line.substr(0, eq));
        const SettingField* field = findField(key);
        if (!field) {
            ENG_WARN("IntegrationSettings", "%s:%d: unknown key '%s', skipped", origin.c_str(), lineNo, key.c_str());
            continue;
        }
        // An empty value is accepted and replaces the default. A repeated key overwrites the
        // earlier value and is counted again.
        settings.*(field->field) = trim(line.substr(eq + 1));
        ++set;
    }
    return set;
}

IntegrationSettings IntegrationSettings::load() {
    IntegrationSettings settings;
    std::string path;
    // A non-empty LUMORA_SETTINGS rules out the default file, even when the named file cannot be
    // read.
    if (const char* named = std::getenv("LUMORA_SETTINGS"); named && *named) {
        path = named;
    } else if (!eng::FileUtils::getWritablePath().empty()) {
        std::string candidate = eng::FileUtils::getWritablePath() + "/integration.cfg";
        // With an error code, exists reports a failure as false instead of throwing.
        std::error_code ec;
        if (std::filesystem::exists(candidate, ec)) path = candidate;
    }
    if (!path.empty()) {
        std::string text;
        if (eng::FileUtils::readText(path, text)) parse(text, path, settings);
    }
    for (const SettingField& f : kFields) {
        // A variable that is set but empty still counts, and clears the value from the file.
        if (const char* value = std::getenv(envName(f.key).c_str())) settings.*(f.field) = value;
    }
    return settings;
}
