/*
 * Exercises the key-value stores from outside: values are set, flushed, and read back through a
 * second store opened on the same path. Most tests then tamper with the files between two such
 * lifetimes and check what the next start recovers. Three kinds of file take part: the store
 * itself, a ".last-good" copy beside it, and numbered ".damaged-N" copies. The log sink and the
 * warning counter are shared by the whole process, so tests compare counter differences and put
 * the sink back to null.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/log.h"
#include "engine/storage/key_value_store.h"

namespace {

using namespace eng;
namespace fs = std::filesystem;

// The folder name joins the process id and the test name, so test processes running side by side
// do not touch each other's files.
class StoreFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("lumora_store_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run with the same process id may have left, since a stray
        // ".last-good" or ".damaged-1" would change the results.
        fs::remove_all(dir);
        fs::create_directories(dir);
        path = (dir / "UserDefault.txt").string();
    }
    void TearDown() override { fs::remove_all(dir); }
    // Binary mode keeps the comparison byte for byte. A file that cannot be opened reads as an
    // empty string, the same as an empty file.
    static std::string read(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    static void write(const std::string& p, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is written out
        // before a store opens the path.
        std::ofstream(p, std::ios::binary) << text;
    }
    fs::path dir;
    std::string path;
};

TEST_F(StoreFileTest, ValuesSurviveAReload) {
    {
        FileKeyValueStore s(path);
        s.setBoolForKey("isFirstTimes", true);
        s.setIntegerForKey("money", -1234567);
        // 0.1 has no exact binary form, so the exact comparison after the reload holds only if
        // enough digits are saved.
        s.setFloatForKey("volume", 0.1f);
        // Entries are lines with fields split by spaces, so a space, newline or backslash in a key
        // must be escaped to come back unchanged.
        s.setStringForKey("odd key\\with\nstuff", "line one\nline two \\ end ");
        EXPECT_TRUE(s.flush());
    }
    FileKeyValueStore s(path);
    EXPECT_FALSE(s.wasDamaged());
    EXPECT_TRUE(s.getBoolForKey("isFirstTimes"));
    EXPECT_EQ(s.getIntegerForKey("money"), -1234567);
    EXPECT_EQ(s.getFloatForKey("volume"), 0.1f);
    EXPECT_EQ(s.getStringForKey("odd key\\with\nstuff"), "line one\nline two \\ end ");
    EXPECT_EQ(s.size(), 4u);
}

TEST_F(StoreFileTest, MissingKeysAndMistypedReadsGiveTheDefault) {
    MemoryKeyValueStore s;
    s.setStringForKey("name", "x");
    s.setIntegerForKey("gongju", 3);
    s.setBoolForKey("flag", true);
    // The counter runs on across tests, so only its growth from here means anything.
    const int before = warningCount();
    EXPECT_EQ(s.getIntegerForKey("nothing", 42), 42);
    EXPECT_EQ(s.getIntegerForKey("name", 7), 7);
    EXPECT_EQ(s.getIntegerForKey("name", 7), 7);  // warned once per key
    EXPECT_EQ(warningCount() - before, 1);
    // Lossless numeric readings are allowed.
    EXPECT_TRUE(s.getBoolForKey("gongju"));
    EXPECT_EQ(s.getFloatForKey("gongju"), 3.0f);
    EXPECT_EQ(s.getIntegerForKey("flag"), 1);
    EXPECT_FALSE(s.hasKey("nothing"));
    // An empty key is refused: the size stays at the three keys set above.
    s.setIntegerForKey("", 1);
    EXPECT_EQ(s.size(), 3u);
}

TEST_F(StoreFileTest, ADamagedFileStartsFromTheLastGoodCopyAndIsKeptApart) {
    // The lambda's scope ends the first store before any case overwrites its file, and the bytes
    // are read after the flush.
    const std::string good = [&] {
        FileKeyValueStore s(path);
        s.setIntegerForKey("money", 50);
        s.setBoolForKey("isFirstTimes", true);
        s.flush();
        return read(path);
    }();
    // A fatal check, because every case below depends on this copy for its recovery.
    ASSERT_EQ(read(path + ".last-good"), good);
    struct Case {
        const char* name;
        std::string text;
    };
    // Each text breaks one rule of the format. For example, the count mismatch announces 2 entries
    // but holds 1, and 99999999999 is above 2147483647, the largest 32-bit int.
    const Case cases[] = {
        {"garbage", "\x01\x02 not a store\n"},
        {"cut short", good.substr(0, good.size() - 8)},
        {"count mismatch", "lumora-store 1\ni money 50\nend 2\n"},
        {"bad number", "lumora-store 1\ni money 5x0\nend 1\n"},
        {"number overflow", "lumora-store 1\ni money 99999999999\nend 1\n"},
        {"unknown type", "lumora-store 1\nq money 1\nend 1\n"},
        {"duplicate key", "lumora-store 1\ni a 1\ni a 2\nend 2\n"},
        {"empty file", ""},
    };
    int copies = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(path, c.text);
        std::string warning;
        const int before = warningCount();
        // The sink writes into a local of this loop pass, so it has to be taken out again before
        // that local goes away.
        setLogSink([&](LogLevel, const char*, const std::string& m) { warning = m; });
        {
            FileKeyValueStore s(path);
            EXPECT_TRUE(s.wasDamaged());
            EXPECT_TRUE(s.startedFromLastGood());
            EXPECT_EQ(s.getIntegerForKey("money", -1), 50);
            EXPECT_TRUE(s.getBoolForKey("isFirstTimes"));
            EXPECT_TRUE(s.flush());  // the recovered values go back in place
        }
        setLogSink(nullptr);
        // One damaged start gives one warning, which must name the damaged file, the copy used
        // instead and the copy set aside.
        EXPECT_EQ(warningCount() - before, 1);
        EXPECT_NE(warning.find(path + "' is damaged"), std::string::npos) << warning;
        EXPECT_NE(warning.find(path + ".last-good"), std::string::npos) << warning;
        EXPECT_EQ(read(path), good);
        // Every damaged start keeps its own copy; none overwrites another.
        const std::string copy = path + ".damaged-" + std::to_string(++copies);
        EXPECT_NE(warning.find(copy), std::string::npos) << warning;
        EXPECT_EQ(read(copy), c.text);
    }
    // Looks at the first copy again after all eight starts, when a reused number would have
    // replaced it.
    EXPECT_EQ(read(path + ".damaged-1"), cases[0].text);
}

TEST_F(StoreFileTest, WithoutAGoodCopyADamagedFileGivesDefaultsUntilASet) {
    const std::string damaged = "lumora-store 1\ni money 5x0\nend 1\n";
    write(path, damaged);
    // Silences the expected messages; the counter still goes up with a sink installed.
    setLogSink([](LogLevel, const char*, const std::string&) {});
    const int before = warningCount();
    {
        FileKeyValueStore s(path);
        EXPECT_TRUE(s.wasDamaged());
        EXPECT_FALSE(s.startedFromLastGood());
        EXPECT_EQ(s.getIntegerForKey("money", -1), -1);
        EXPECT_TRUE(s.flush());  // nothing was set: the file stays
    }
    EXPECT_EQ(warningCount() - before, 1);
    EXPECT_EQ(read(path), damaged);
    EXPECT_EQ(read(path + ".damaged-1"), damaged);
    {
        // The flush above left the damaged text in place, so this start finds it again and sets
        // aside a second copy.
        FileKeyValueStore s(path);
        s.setIntegerForKey("money", 9);
        EXPECT_TRUE(s.flush());
    }
    setLogSink(nullptr);
    EXPECT_EQ(read(path + ".damaged-2"), damaged);  // the second start kept its own
    FileKeyValueStore s(path);
    EXPECT_FALSE(s.wasDamaged());
    EXPECT_EQ(s.getIntegerForKey("money"), 9);
}

TEST_F(StoreFileTest, ALostFileStartsFromTheLastGoodCopy) {
    {
        FileKeyValueStore s(path);
        s.setIntegerForKey("money", 77);
        s.flush();
    }
    // Only the main file goes; the ".last-good" copy stays. A missing file is not reported as
    // damage, though the values still come from the copy.
    fs::remove(path);
    setLogSink([](LogLevel, const char*, const std::string&) {});
    FileKeyValueStore s(path);
    setLogSink(nullptr);
    EXPECT_FALSE(s.wasDamaged());
    EXPECT_TRUE(s.startedFromLastGood());
    EXPECT_EQ(s.getIntegerForKey("money"), 77);
}

TEST_F(StoreFileTest, UnreadablePathWarnsAndFailedFlushKeepsValues) {
    fs::create_directories(path);  // a folder where the file should be
    setLogSink([](LogLevel, const char*, const std::string&) {});
    const int before = warningCount();
    FileKeyValueStore s(path);
    EXPECT_TRUE(s.wasDamaged());
    s.setIntegerForKey("money", 1);
    EXPECT_FALSE(s.flush());
    EXPECT_TRUE(s.isDirty());
    EXPECT_EQ(s.getIntegerForKey("money"), 1);
    // Loading from a folder and failing to write over it must add at least two warnings between
    // them.
    EXPECT_GE(warningCount() - before, 2);
    fs::remove_all(path);
    // With the folder gone the same store can write, because the failed flush dropped neither the
    // values nor the dirty state.
    EXPECT_TRUE(s.flush());
    setLogSink(nullptr);
}

TEST_F(StoreFileTest, ProcessStoreIsMemoryByDefaultAndReplaceable) {
    // Passing null puts an empty memory store in place, which is why the key is gone after the
    // later reset.
    KeyValueStore::setInstance(nullptr);
    KeyValueStore::getInstance().setIntegerForKey("launchtimes", 2);
    EXPECT_EQ(KeyValueStore::getInstance().getIntegerForKey("launchtimes"), 2);
    KeyValueStore::setInstance(std::make_unique<FileKeyValueStore>(path));
    KeyValueStore::getInstance().setIntegerForKey("launchtimes", 3);
    KeyValueStore::getInstance().flush();
    KeyValueStore::setInstance(nullptr);
    EXPECT_FALSE(KeyValueStore::getInstance().hasKey("launchtimes"));
    // A new store on the same path shows that the flush reached the disk and not just the instance
    // that was replaced.
    EXPECT_EQ(FileKeyValueStore(path).getIntegerForKey("launchtimes"), 3);
}

}  // namespace
