// The deployment settings: file lines, environment overrides, and that the
// signature never reaches the log.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "state/IntegrationSettings.h"

namespace {

// Gathers log messages in memory while it lives, so a test can check what was warned about and
// what was kept out of the log. The tests around it take the settings in three ways: loaded
// without a file, parsed from a string, and loaded from a temporary file with one value overridden
// by the environment.
struct LogCapture {
    LogCapture() {
        // The sink keeps `this`, so the object must not move, and the destructor has to take the
        // sink out.
        eng::setLogSink([this](eng::LogLevel, const char*, const std::string& m) { lines.push_back(m); });
    }
    ~LogCapture() { eng::setLogSink(nullptr); }
    std::vector<std::string> lines;
};

TEST(IntegrationSettings, DefaultsHoldNoIdsAndOnlyTheAppNames) {
    ::unsetenv("LUMORA_SETTINGS");
    IntegrationSettings s = IntegrationSettings::load();
    EXPECT_EQ(s.appname, "Lumora");
    EXPECT_EQ(s.apppicname, "lumora");
    for (const std::string* id : {&s.appurl, &s.bannerid, &s.amobid, &s.cbid, &s.cbsig, &s.mobilecoreid, &s.UACode})
        EXPECT_TRUE(id->empty());
}

TEST(IntegrationSettings, FileLinesSetKnownKeysAndWarnWithoutValues) {
    const std::string text =
        "# deployment\n"
        "bannerid = pub-1/0000000001\n"
        "cbsig=SECRETSIGNATURE\n"
        "\n"
        "not a setting line SECRETLINE\n"
        "colour=SECRETVALUE\n"
        "UACode=UA-1-2\r\n";
    IntegrationSettings s;
    LogCapture log;
    // Counts the known keys that were set: bannerid, cbsig and UACode. The comment and the blank
    // line pass silently; the line without "=" and the unknown key give the two warnings.
    EXPECT_EQ(IntegrationSettings::parse(text, "test.cfg", s), 3);
    EXPECT_EQ(s.bannerid, "pub-1/0000000001");
    EXPECT_EQ(s.cbsig, "SECRETSIGNATURE");
    // The carriage return before the line feed is not part of the value.
    EXPECT_EQ(s.UACode, "UA-1-2");
    ASSERT_EQ(log.lines.size(), 2u);
    // Comment and blank lines count too, which makes the malformed line number 5.
    EXPECT_NE(log.lines[0].find("test.cfg:5"), std::string::npos);
    for (const std::string& line : log.lines) EXPECT_EQ(line.find("SECRET"), std::string::npos) << line;
}

TEST(IntegrationSettings, EnvironmentWinsOverTheFile) {
    // A writable array, because mkstemp puts the real name in place of the X characters.
    char path[] = "/tmp/lumora_settings_XXXXXX";
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string text = "cbid=fromfile\namobid=filevalue\n";
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::close(fd);
    ::setenv("LUMORA_SETTINGS", path, 1);
    ::setenv("LUMORA_CBID", "fromenv", 1);
    IntegrationSettings s = IntegrationSettings::load();
    ::unsetenv("LUMORA_CBID");
    ::unsetenv("LUMORA_SETTINGS");
    ::unlink(path);
    EXPECT_EQ(s.cbid, "fromenv");
    EXPECT_EQ(s.amobid, "filevalue");
}

}  // namespace
