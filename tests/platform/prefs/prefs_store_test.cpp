/*
 * Runs PrefsStore against real SQLite files to check values across restarts, the moment at which
 * writes reach the file, and what open does with a file that is corrupt, read-only, locked or a
 * symbolic link. A typical test opens a store in a temporary directory, changes it, lets it close
 * and then inspects the result through a second store or a raw connection. Reads are answered with
 * pending changes included, while commit, close or the destructor carries those changes to the
 * file. The captured log is checked as closely as the data, down to the number of lines.
 */
#include "platform/prefs/prefs_store.h"

#include <gtest/gtest.h>

#include <bit>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/core/log.h"
#include "platform/prefs/prefs_test_support.h"

namespace pd {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

using Stored = std::variant<int, float, std::string>;

struct Entry {
    std::string key;
    Stored value;
};

// The variant's active type picks the setter, so 3.0f is stored as a float although its value is a
// whole number.
void put(PrefsStore& store, const Entry& e) {
    if (const int* i = std::get_if<int>(&e.value)) store.setInt(e.key, *i);
    else if (const float* f = std::get_if<float>(&e.value)) store.setFloat(e.key, *f);
    else store.setString(e.key, std::get<std::string>(e.value));
}

// Checks the value and, for floats, every bit of it (NaN payloads, the sign of zero).
void expectHolds(const PrefsStore& store, const Entry& e) {
    SCOPED_TRACE("key \"" + e.key + "\"");
    // ASSERT leaves only this helper, so after a missing key the caller still goes on to the next
    // entry.
    ASSERT_TRUE(store.hasKey(e.key));
    if (const int* i = std::get_if<int>(&e.value)) {
        // The default differs from the expected value in its lowest bit (0 gives 1, -1 gives -2),
        // so a getter that fell back to its default cannot pass by chance.
        EXPECT_EQ(store.getInt(e.key, *i ^ 1), *i);
    } else if (const float* f = std::get_if<float>(&e.value)) {
        // With a plain float comparison -0.0f would pass for 0.0f, and a NaN would fail even when
        // every bit of it had survived.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(store.getFloat(e.key, 12.5f)), std::bit_cast<std::uint32_t>(*f));
    } else {
        EXPECT_EQ(store.getString(e.key, "<default>"), std::get<std::string>(e.value));
    }
}

// Used by both the restart test and the in-memory test. Keys must stay unique, because the restart
// test expects exactly one row per entry. The list covers the limits of int, floats that a detour
// through text or integers could change, quotes that would break SQL pasted together from strings,
// and an empty key, which is a valid one.
const std::vector<Entry>& trickyEntries() {
    static const std::vector<Entry> entries = {
        {"int.zero", 0},
        {"int.negative", -1},
        {"int.min", std::numeric_limits<int>::min()},
        {"int.max", std::numeric_limits<int>::max()},
        {"float.tenth", 0.1f},
        {"float.negative-zero", -0.0f},
        {"float.denormal", std::numeric_limits<float>::denorm_min()},
        {"float.max", std::numeric_limits<float>::max()},
        {"float.minus-infinity", -std::numeric_limits<float>::infinity()},
        {"float.nan-with-payload", std::bit_cast<float>(std::uint32_t{0x7fc12345})},
        {"float.integral", 3.0f},
        {"string.empty", std::string()},
        {"string.apostrophe", std::string("it's")},
        {"string.sql", std::string("x'); DROP TABLE prefs;--")},
        {"string.unicode", std::string("Fallschirmjäger \u00e9 \u7a7a\u6328 \U0001FA82")},
        {"string.quotes-and-controls", std::string("say \"go\"\ttab\nline\\")},
        {"string.long", std::string(100000, 'x')},
        {"key'); DROP TABLE prefs;--", 7},
        {"\u043a\u043b\u044e\u0447", std::string("value")},
        {"", 42},
    };
    return entries;
}

TEST(PrefsStore, ValuesSurviveARestartBitForBit) {
    TempDir dir;
    {
        PrefsStore store;
        ASSERT_TRUE(store.open(dir.path()));
        for (const auto& e : trickyEntries()) put(store, e);
        store.close();
    }
    PrefsStore reopened;
    LogCapture log;
    ASSERT_TRUE(reopened.open(dir.path()));
    EXPECT_TRUE(log.lines().empty());
    for (const auto& e : trickyEntries()) expectHolds(reopened, e);
    // Checking key by key cannot notice surplus rows; the total can.
    EXPECT_EQ(test::RawDb(dir.db()).column("SELECT count(*) FROM prefs"),
              std::vector<std::string>{std::to_string(trickyEntries().size())});
}

TEST(PrefsStore, WorksInMemoryWithoutOpen) {
    PrefsStore store;
    for (const auto& e : trickyEntries()) put(store, e);
    // With no file behind the store, commit still clears the uncommitted flag, and the values stay
    // readable from memory.
    store.commit();
    EXPECT_FALSE(store.isPersistent());
    EXPECT_FALSE(store.hasUncommittedChanges());
    for (const auto& e : trickyEntries()) expectHolds(store, e);
}

// Every getter but the one matching the stored type must fall back to its default.
void expectOnlyOwnTypeReads(const PrefsStore& store) {
    EXPECT_EQ(store.getFloat("an-int", -2.5f), -2.5f);
    EXPECT_EQ(store.getString("an-int", "def"), "def");
    EXPECT_EQ(store.getInt("a-float", -3), -3);
    EXPECT_EQ(store.getString("a-float", "def"), "def");
    EXPECT_EQ(store.getInt("a-string", -3), -3);
    EXPECT_EQ(store.getFloat("a-string", -2.5f), -2.5f);
    EXPECT_EQ(store.getInt("retyped", -3), -3);
    EXPECT_EQ(store.getString("retyped", "def"), "retyped");
    EXPECT_EQ(store.getInt("absent", -3), -3);
    EXPECT_EQ(store.getFloat("absent", -2.5f), -2.5f);
    EXPECT_EQ(store.getString("absent", "def"), "def");
}

TEST(PrefsStore, ReadWithTheWrongTypeYieldsTheDefault) {
    TempDir dir;
    PrefsStore store;
    ASSERT_TRUE(store.open(dir.path()));
    store.setInt("an-int", 1);
    store.setFloat("a-float", 1.0f);
    store.setString("a-string", "1");
    store.setInt("retyped", 1);
    store.commit();
    // The file already holds this key as an int, so closing has to replace both type and value in
    // the existing row. The same checks run before the close and after the reopen, first on the
    // live store and then on what was loaded from the file.
    store.setString("retyped", "retyped");
    expectOnlyOwnTypeReads(store);
    store.close();

    PrefsStore reopened;
    ASSERT_TRUE(reopened.open(dir.path()));
    expectOnlyOwnTypeReads(reopened);
}

TEST(PrefsStore, WritesReachTheFileOnlyOnCommit) {
    TempDir dir;
    PrefsStore store;
    ASSERT_TRUE(store.open(dir.path()));
    // A separate connection sees only committed data, so its count shows what is in the file while
    // the store's getters show what is in memory.
    test::RawDb raw(dir.db());
    const char* count = "SELECT count(*) FROM prefs WHERE key = 'coins'";

    store.setInt("coins", 10);
    EXPECT_EQ(store.getInt("coins", 0), 10);
    EXPECT_TRUE(store.hasUncommittedChanges());
    EXPECT_EQ(raw.column(count), std::vector<std::string>{"0"});

    store.commit();
    EXPECT_FALSE(store.hasUncommittedChanges());
    EXPECT_EQ(raw.column(count), std::vector<std::string>{"1"});

    // Re-setting what is already stored is not a change worth a write.
    store.setInt("coins", 10);
    EXPECT_FALSE(store.hasUncommittedChanges());

    // A deletion waits just as a write does: the key is gone for readers at once, but the row is
    // still counted until the next commit.
    store.deleteKey("coins");
    EXPECT_FALSE(store.hasKey("coins"));
    EXPECT_EQ(raw.column(count), std::vector<std::string>{"1"});
    store.commit();
    EXPECT_EQ(raw.column(count), std::vector<std::string>{"0"});
}

TEST(PrefsStore, DeletionsPersistAcrossRestarts) {
    TempDir dir;
    // Each call stands for one run of the game: open, change, then destruction without an explicit
    // close. Whatever a later call finds from uncommitted changes must therefore have been saved
    // by the destructor.
    auto reopen = [&dir](const std::function<void(PrefsStore&)>& change) {
        PrefsStore store;
        EXPECT_TRUE(store.open(dir.path()));
        change(store);
    };
    reopen([](PrefsStore& s) {
        for (const char* key : {"a", "b", "c", "d"}) s.setInt(key, 1);
        s.commit();
        s.deleteKey("b");
        // The first commit put c in the file with 1. The set that follows must win over this
        // pending deletion, so the next run reads 2, whereas b stays deleted.
        s.deleteKey("c");
        s.setInt("c", 2);  // deleted and re-set within one frame
        EXPECT_FALSE(s.hasKey("b"));
    });
    reopen([](PrefsStore& s) {
        EXPECT_TRUE(s.hasKey("a"));
        EXPECT_FALSE(s.hasKey("b"));
        EXPECT_EQ(s.getInt("c", 0), 2);
        // The wipe and the new key go into the same save, so their order has to be kept: the next
        // run must find e and none of the older keys.
        s.deleteAll();
        EXPECT_FALSE(s.hasKey("a"));
        s.setString("e", "after");
    });
    reopen([](PrefsStore& s) {
        for (const char* key : {"a", "b", "c", "d"}) EXPECT_FALSE(s.hasKey(key)) << key;
        EXPECT_EQ(s.getString("e", ""), "after");
        s.deleteAll();
    });
    reopen([](PrefsStore& s) { EXPECT_FALSE(s.hasKey("e")); });
    EXPECT_EQ(test::RawDb(dir.db()).column("SELECT count(*) FROM prefs"), std::vector<std::string>{"0"});
}

TEST(PrefsStore, FilesArePrivateWhateverTheUmask) {
    // A umask of 0 masks nothing, so the files get exactly the mode they are created with.
    // SQLite's usual 0644 would let other users read them and fail the checks below.
    test::UmaskGuard permissive(0);
    TempDir dir;
    {
        PrefsStore store;
        ASSERT_TRUE(store.open(dir.path()));
        store.setInt("coins", 1);
        store.commit();
        // The side files are checked while the store is still open, because SQLite normally
        // removes them when the last connection closes.
        for (const char* suffix : {"", "-wal", "-shm"}) {
            const fs::path file = dir.db().string() + suffix;
            ASSERT_TRUE(fs::exists(file)) << file;
            EXPECT_EQ(test::modeOf(file), 0600u) << file;
        }
    }
    // A file left with a wider mode is tightened on the next open.
    fs::permissions(dir.db(), fs::perms(0644));
    PrefsStore store;
    ASSERT_TRUE(store.open(dir.path()));
    EXPECT_EQ(test::modeOf(dir.db()), 0600u);
    EXPECT_EQ(store.getInt("coins", 0), 1);
}

// One kind of bad database. The damage function receives an empty directory and must leave a file
// at db(); the test reads that file before opening the store, to compare it later with the copy
// moved aside.
struct CorruptCase {
    const char* name;
    std::function<void(const TempDir&)> damage;
    const char* reason;  // nullptr when SQLite's wording may vary
};

// A fixed formula makes every run see the same bytes: they start 7, 138, 18 and repeat after 251,
// so the result neither begins like a SQLite file nor varies between failures.
std::string garbage(std::size_t size) {
    std::string bytes;
    for (std::size_t i = 0; i < size; ++i) bytes.push_back(static_cast<char>((i * 131 + 7) % 251));
    return bytes;
}

const std::vector<CorruptCase>& corruptCases() {
    static const std::vector<CorruptCase> cases = {
        {"garbage with a stray wal",
         [](const TempDir& d) {
             test::writeFile(d.db(), garbage(8192));
             // The stray file has to be moved along with the database. Left behind, it would lie
             // next to the fresh file under the very name SQLite uses for that file's log.
             test::writeFile(d.db().string() + "-wal", garbage(100));
         },
         "file is not a database"},
        {"foreign table layout",
         [](const TempDir& d) {
             test::RawDb raw(d.db());
             // To SQLite this is a sound database. It fails only when the store asks for a column
             // the table lacks, so a wrong layout is handled in the same way as broken bytes.
             raw.exec("CREATE TABLE prefs(name TEXT, value); INSERT INTO prefs VALUES('coins', 3)");
         },
         "no such column: key"},
        {"damaged page",
         [](const TempDir& d) {
             {
                 // The inner scope closes the connection before the file is read as raw bytes, so
                 // that no page is still waiting to be written.
                 test::RawDb raw(d.db());
                 raw.exec("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
                          "ival INTEGER, fval REAL, sval TEXT)");
                 // 2000 rows of 100 characters each make about 200,000 bytes, well beyond the four
                 // pages needed for the overwrite below.
                 raw.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                          "INSERT INTO prefs SELECT 'key' || i, 2, NULL, NULL, printf('%.100c', 'v') FROM n");
             }
             std::string bytes = test::readFile(d.db());
             ASSERT_GT(bytes.size(), 4u * 4096u);
             // Replaces bytes 12288 to 16383, the fourth page at a page size of 4096. The header
             // in the first page stays intact, so the file still passes as a database and the
             // damage shows only when that page is examined.
             bytes.replace(3 * 4096, 4096, garbage(4096));
             test::writeFile(d.db(), bytes);
         },
         nullptr},
        {"index out of step with its table",
         [](const TempDir& d) {
             test::RawDb raw(d.db());
             // The index is built on sval, then its stored definition is changed to name the type
             // column. Table and index are each readable, but the index entry holds NULL where the
             // definition now calls for 0. Ordinary reads of the table would not notice; it takes
             // a check that compares the two.
             raw.exec("CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
                      "ival INTEGER, fval REAL, sval TEXT);"
                      "CREATE INDEX by_text ON prefs(sval);"
                      "INSERT INTO prefs VALUES('coins', 0, 3, NULL, NULL);"
                      "PRAGMA writable_schema=ON;"
                      "UPDATE sqlite_schema SET sql = 'CREATE INDEX by_text ON prefs(type)' WHERE name = 'by_text'");
         },
         "integrity check failed: row 1 missing from index by_text"},
    };
    return cases;
}

TEST(PrefsStore, ACorruptFileIsMovedAsideAndTheStoreStartsAfresh) {
    for (const auto& c : corruptCases()) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        c.damage(dir);
        // These reads must come before open, which moves the files away; they are the reference
        // for the copies.
        const std::string damaged = test::readFile(dir.db());
        const std::string damagedWal = test::readFile(dir.db().string() + "-wal");

        LogCapture log;
        {
            PrefsStore store;
            ASSERT_TRUE(store.open(dir.path()));
            EXPECT_TRUE(store.isPersistent());
            EXPECT_FALSE(store.hasKey("coins"));
            EXPECT_EQ(store.getInt("coins", -1), -1);
            // There is no commit here, so the 5 found after reopening also shows that the
            // destructor saves into the replacement file.
            store.setInt("coins", 5);
        }

        const auto copies = test::corruptCopies(dir.path());
        ASSERT_EQ(copies.size(), 1u);
        // Compared as booleans: a failure should not print kilobytes of binary.
        EXPECT_TRUE(test::readFile(copies[0]) == damaged) << "the copy must be the file exactly as found";
        EXPECT_TRUE(test::readFile(copies[0].string() + "-wal") == damagedWal);

        ASSERT_EQ(log.lines().size(), 1u);
        const LogLine& line = log.lines()[0];
        EXPECT_EQ(line.level, LogLevel::Error);
        const std::string head = "prefs: could not open " + dir.db().string() + " (";
        const std::string tail = "); moved it to " + copies[0].string() + " and starting with defaults";
        if (c.reason != nullptr) {
            EXPECT_EQ(line.text, head + c.reason + tail);
        } else {
            EXPECT_EQ(line.text.substr(0, head.size()), head);
            // Requiring more than head and tail together makes sure that some reason stands
            // between the brackets, even where its wording is left open.
            ASSERT_GT(line.text.size(), head.size() + tail.size());
            EXPECT_EQ(line.text.substr(line.text.size() - tail.size()), tail);
        }

        // After this, the second open must be silent: the replacement is a sound file, and the
        // earlier copy is neither reported again nor joined by another.
        log.clear();
        PrefsStore reopened;
        ASSERT_TRUE(reopened.open(dir.path()));
        EXPECT_EQ(reopened.getInt("coins", -1), 5);
        EXPECT_TRUE(log.lines().empty());
        EXPECT_EQ(test::corruptCopies(dir.path()).size(), 1u);
    }
}

TEST(PrefsStore, RepeatedCorruptionKeepsEveryMovedAsideCopy) {
    TempDir dir;
    LogCapture log;
    for (const char* content : {"first garbage", "second garbage", "third garbage"}) {
        // Each round overwrites the fresh database left by the previous store. The rounds follow
        // one another within moments, so the copies need names that stay distinct even then, or
        // one would replace another.
        test::writeFile(dir.db(), std::string(content) + garbage(4096));
        PrefsStore store;
        EXPECT_TRUE(store.open(dir.path()));
    }
    const auto copies = test::corruptCopies(dir.path());
    ASSERT_EQ(copies.size(), 3u);
    std::vector<std::string> heads;
    for (const auto& copy : copies) heads.push_back(test::readFile(copy).substr(0, 5));
    // Sorting makes the comparison independent of the order in which the copies are listed.
    std::sort(heads.begin(), heads.end());
    EXPECT_EQ(heads, (std::vector<std::string>{"first", "secon", "third"}));
}

TEST(PrefsStore, UnreadableRowsAreSkippedWithoutDiscardingTheRest) {
    TempDir dir;
    {
        PrefsStore store;
        ASSERT_TRUE(store.open(dir.path()));
        store.setInt("good", 3);
    }
    {
        test::RawDb raw(dir.db());
        // SQLite accepts all three rows, but none gives a usable value: 9 is not a type the store
        // knows, 4294967296 is 2^32 and does not fit an int (cut to 32 bits it would read as 0),
        // and the string row has no text.
        ASSERT_TRUE(raw.exec("INSERT INTO prefs VALUES('unknown-type', 9, 1, NULL, NULL);"
                             "INSERT INTO prefs VALUES('too-big', 0, 4294967296, NULL, NULL);"
                             "INSERT INTO prefs VALUES('string-without-text', 2, NULL, NULL, NULL)"))
            << raw.message();
    }
    LogCapture log;
    PrefsStore store;
    ASSERT_TRUE(store.open(dir.path()));
    EXPECT_EQ(store.getInt("good", 0), 3);
    for (const char* key : {"unknown-type", "too-big", "string-without-text"}) EXPECT_FALSE(store.hasKey(key)) << key;
    EXPECT_TRUE(log.contains("prefs: ignored 3 unreadable entries in " + dir.db().string()));
    // Bad rows do not count as a corrupt file: the database stays in place and the good entry
    // remains available.
    EXPECT_TRUE(test::corruptCopies(dir.path()).empty());
}

TEST(PrefsStore, AnUnusableDataDirectoryLeavesTheStoreInMemory) {
    TempDir dir;
    // A regular file in the middle of the path stops everyone, root included, so this test does
    // not depend on the user it runs as.
    test::writeFile(dir.path() / "blocker", "a regular file");
    const fs::path dataDir = dir.path() / "blocker" / "paradrop";

    LogCapture log;
    PrefsStore store;
    EXPECT_FALSE(store.open(dataDir));
    EXPECT_FALSE(store.isPersistent());
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.contains("data directory: could not create " + dataDir.string() +
                             " (Not a directory); nothing is saved in this run"));

    store.setInt("coins", 4);
    store.commit();
    EXPECT_FALSE(store.hasUncommittedChanges());
    EXPECT_EQ(store.getInt("coins", 0), 4);
    // Closing must not drop the values, since memory is the only place that holds them.
    store.close();
    EXPECT_EQ(store.getInt("coins", 0), 4);
}

// Another program holding the write lock must not cost the frame anything: the
// commit tries once, keeps the changes and tries again on a later frame.
TEST(PrefsStore, ABusyStoreNeverStallsTheFrame) {
    TempDir dir;
    PrefsStore store;
    ASSERT_TRUE(store.open(dir.path()));
    test::RawDb otherWriter(dir.db());
    // IMMEDIATE takes the write lock at once, before any change is made, and holds it until the
    // ROLLBACK below.
    ASSERT_TRUE(otherWriter.exec("BEGIN IMMEDIATE"));

    LogCapture log;
    const auto started = std::chrono::steady_clock::now();
    for (int frame = 0; frame < 50; ++frame) {
        // The value changes in every frame. Setting the same one again would not count as a
        // change, and the commit would have no reason to meet the lock.
        store.setInt("coins", frame);
        store.commit();
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // Waiting on the lock would take seconds; a try costs microseconds.
    EXPECT_LT(seconds, 1.0);
    const std::string busy = "prefs: " + dir.db().string() +
                             " is busy (another program holds its write lock); keeping the changes and trying again "
                             "on a later frame";
    EXPECT_EQ(log.count(busy), 1) << "a busy store is reported once, not every frame";
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(store.hasUncommittedChanges());
    EXPECT_EQ(store.getInt("coins", -1), 49);

    ASSERT_TRUE(otherWriter.exec("ROLLBACK"));
    // The first commit after the lock is released saves this change together with the coins kept
    // from the blocked frames, so the reopened store must show both 49 and 2.
    store.setInt("gems", 2);
    store.commit();
    EXPECT_FALSE(store.hasUncommittedChanges());
    EXPECT_TRUE(log.contains("prefs: saving to " + dir.db().string() + " works again"));
    store.close();

    PrefsStore reopened;
    ASSERT_TRUE(reopened.open(dir.path()));
    EXPECT_EQ(reopened.getInt("coins", 0), 49);
    EXPECT_EQ(reopened.getInt("gems", 0), 2);
}

TEST(PrefsStore, AFailedCommitKeepsTheChangesForTheNextTry) {
    TempDir dir;
    PrefsStore store;
    ASSERT_TRUE(store.open(dir.path()));

    LogCapture log;
    {
        // Both commits fail while this object exists. The second has a further change to keep,
        // which must not push out the first.
        test::DiskFull full;
        store.setInt("coins", 8);
        store.commit();
        store.setInt("gems", 2);
        store.commit();
    }
    const std::string head = "prefs: could not save settings to " + dir.db().string() + " (";
    const std::string tail = "); keeping the changes for the next try";
    ASSERT_EQ(log.lines().size(), 1u) << "a failing disk is reported once, not every frame";
    const std::string& line = log.lines()[0].text;
    EXPECT_EQ(line.substr(0, head.size()), head) << line;
    EXPECT_TRUE(line.size() > head.size() + tail.size() && line.substr(line.size() - tail.size()) == tail) << line;
    EXPECT_TRUE(store.hasUncommittedChanges());
    EXPECT_EQ(store.getInt("coins", 0), 8);

    // Nothing was set since the failures, so this commit has only the kept changes to write.
    // Finding 8 and 2 after the reopen shows that both survived.
    store.commit();
    EXPECT_FALSE(store.hasUncommittedChanges());
    EXPECT_TRUE(log.contains("prefs: saving to " + dir.db().string() + " works again"));
    store.close();

    PrefsStore reopened;
    ASSERT_TRUE(reopened.open(dir.path()));
    EXPECT_EQ(reopened.getInt("coins", 0), 8);
    EXPECT_EQ(reopened.getInt("gems", 0), 2);
}

// A save that is fine but cannot be written is the player's progress all the
// same: it is loaded, never moved aside, and left exactly as it was.
TEST(PrefsStore, AnIntactSaveThatCannotBeWrittenIsLoadedAndLeftAsItIs) {
    // The apply function sets up the obstacle and undo removes it, so that the final reopen is an
    // ordinary one. For the full disk both are empty, because that condition is an object which
    // has to live around the open itself.
    struct Case {
        const char* name;
        std::function<void(const TempDir&, const TempDir& outside)> apply, undo;
        const char* reason;  // nullptr when SQLite's wording may vary
    };
    const Case cases[] = {
        {"data directory read-only for this user",
         [](const TempDir& d, const TempDir&) { fs::permissions(d.path(), fs::perms(0500)); },
         [](const TempDir& d, const TempDir&) { fs::permissions(d.path(), fs::perms(0700)); }, nullptr},
        {"save read-only for this user",
         [](const TempDir& d, const TempDir&) { fs::permissions(d.db(), fs::perms(0400)); },
         [](const TempDir& d, const TempDir&) { fs::permissions(d.db(), fs::perms(0600)); },
         "the file is read-only for this user"},
        {"-wal is a symbolic link out of the data directory",
         [](const TempDir& d, const TempDir& outside) {
             // The link's target stands for a file the game has no business with. Its text and its
             // 0644 mode are compared in undo, so neither a write nor a change of mode may pass
             // through the link.
             test::writeFile(outside.path() / "target", "someone else's file");
             fs::permissions(outside.path() / "target", fs::perms(0644));
             fs::create_symlink(outside.path() / "target", d.db().string() + "-wal");
         },
         [](const TempDir& d, const TempDir& outside) {
             EXPECT_EQ(test::readFile(outside.path() / "target"), "someone else's file");
             EXPECT_EQ(test::modeOf(outside.path() / "target"), 0644u);
             fs::remove(d.db().string() + "-wal");
         },
         nullptr},
        {"disk full", [](const TempDir&, const TempDir&) {}, [](const TempDir&, const TempDir&) {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir, outside;
        {
            PrefsStore store;
            ASSERT_TRUE(store.open(dir.path()));
            store.setInt("coins", 5);
            store.setString("name", "Rook");
        }
        // Read after the first store has closed, when its changes are in the main file, so that
        // the comparison at the end covers the whole save.
        const std::string saved = test::readFile(dir.db());
        c.apply(dir, outside);
        LogCapture log;
        {
            test::PermissionsBind asAnOrdinaryUser;
            std::optional<test::DiskFull> full;
            // The case is recognised by its name, so this text and the table entry must match. As
            // full is declared before the store it is destroyed after it, which keeps the
            // condition in force through the close.
            if (std::string(c.name) == "disk full") full.emplace();
            PrefsStore store;
            // Success here means that the settings were loaded, not that they can be saved;
            // callers learn the difference from isReadOnly and isPersistent.
            EXPECT_TRUE(store.open(dir.path()));
            EXPECT_TRUE(store.isReadOnly());
            EXPECT_FALSE(store.isPersistent());
            EXPECT_EQ(store.getInt("coins", -1), 5);
            EXPECT_EQ(store.getString("name", ""), "Rook");
            store.setInt("coins", 9);
            // The new value 9 is visible for the rest of this run only. After the obstacle is
            // removed, the reopened store must read 5 again.
            store.commit();
            EXPECT_EQ(store.getInt("coins", -1), 9);
            store.close();
        }
        c.undo(dir, outside);

        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].level, LogLevel::Error);
        const std::string& line = log.lines()[0].text;
        const std::string head = "prefs: cannot write " + dir.db().string() + " (";
        const std::string tail = "); loaded it read-only, so changes in this run are kept in memory and not saved";
        if (c.reason != nullptr) {
            EXPECT_EQ(line, head + c.reason + tail);
        } else {
            EXPECT_EQ(line.substr(0, head.size()), head) << line;
            EXPECT_TRUE(line.size() > head.size() + tail.size() && line.substr(line.size() - tail.size()) == tail)
                << line;
        }
        EXPECT_TRUE(test::corruptCopies(dir.path()).empty());
        EXPECT_TRUE(test::readFile(dir.db()) == saved) << "the save must be left exactly as it was";

        PrefsStore reopened;
        ASSERT_TRUE(reopened.open(dir.path()));
        EXPECT_TRUE(reopened.isPersistent());
        EXPECT_EQ(reopened.getInt("coins", -1), 5);
    }
}

// Making the store private, or opening it, must never reach through a link at
// prefs.db to a file elsewhere.
TEST(PrefsStore, ASymlinkedStoreIsRefusedAndItsTargetLeftAlone) {
    // The dangling link needs a case of its own: a check that follows links would report no file
    // there, and opening with creation allowed would then make one at the target.
    for (const bool dangling : {false, true}) {
        SCOPED_TRACE(dangling ? "dangling link" : "link to a file");
        TempDir dir, outside;
        const fs::path target = outside.path() / "elsewhere.db";
        if (!dangling) {
            test::writeFile(target, "not ours");
            fs::permissions(target, fs::perms(0644));
        }
        fs::create_symlink(target, dir.db());

        LogCapture log;
        PrefsStore store;
        EXPECT_FALSE(store.open(dir.path()));
        EXPECT_FALSE(store.isPersistent());
        // A change followed by a close must not write through the link either, so the target is
        // examined only after both.
        store.setInt("coins", 3);
        store.close();
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].text, "prefs: " + dir.db().string() +
                                           " is a symbolic link; the game does not follow it or use it; keeping "
                                           "settings in memory only");
        EXPECT_TRUE(fs::is_symlink(dir.db()));
        EXPECT_TRUE(test::corruptCopies(dir.path()).empty());
        if (dangling) {
            EXPECT_FALSE(fs::exists(target));
        } else {
            EXPECT_EQ(test::modeOf(target), 0644u);
            EXPECT_EQ(test::readFile(target), "not ours");
        }
    }
}

TEST(PrefsStore, AFileLockedByAnotherInstanceIsNotMovedAside) {
    TempDir dir;
    {
        PrefsStore store;
        ASSERT_TRUE(store.open(dir.path()));
        store.setInt("coins", 6);
    }
    {
        test::RawDb other(dir.db());
        // In exclusive mode SQLite keeps its lock after COMMIT until the connection closes, so the
        // store meets a locked file although no transaction is running. The lock goes with this
        // object at the end of the block.
        ASSERT_TRUE(other.exec("PRAGMA locking_mode=EXCLUSIVE; BEGIN IMMEDIATE; "
                               "UPDATE prefs SET ival = 7 WHERE key = 'coins'; COMMIT"))
            << other.message();

        LogCapture log;
        PrefsStore store;
        // A lock says nothing about the state of the file. The store falls back to memory and
        // leaves the database in place, and the open after this block must find the other
        // program's 7, not the earlier 6.
        EXPECT_FALSE(store.open(dir.path()));
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_EQ(log.lines()[0].text, "prefs: could not open " + dir.db().string() +
                                           " (database is locked); keeping settings in memory only");
        EXPECT_TRUE(test::corruptCopies(dir.path()).empty());
    }
    PrefsStore store;
    ASSERT_TRUE(store.open(dir.path()));
    EXPECT_EQ(store.getInt("coins", 0), 7);
}

}  // namespace
}  // namespace pd
