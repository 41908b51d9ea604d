/*
 * Checks that PlayerPrefs works on a store of its own until setStore names another, and that its
 * calls then go to that one. The chosen store is static state shared by the tests, so each test
 * holds a guard that puts it back. Passing nullptr selects the own store again.
 */
#include "platform/prefs/player_prefs.h"

#include <gtest/gtest.h>

#include "platform/prefs/prefs_test_support.h"

namespace pd {
namespace {

// Leaves PlayerPrefs on its own store however the test ends.
struct StoreReset {
    ~StoreReset() {
        // The order matters: DeleteAll acts on the current store. When a test stops early, its
        // local engine store is already destroyed by now, because the guard was declared first and
        // goes last.
        PlayerPrefs::setStore(nullptr);
        PlayerPrefs::DeleteAll();
    }
};

TEST(PlayerPrefs, WorksWithoutAStoreAndDefaultsToZeroAndEmpty) {
    StoreReset reset;
    PlayerPrefs::setStore(nullptr);
    EXPECT_EQ(PlayerPrefs::GetInt("absent"), 0);
    EXPECT_EQ(PlayerPrefs::GetFloat("absent"), 0.0f);
    EXPECT_EQ(PlayerPrefs::GetString("absent"), "");

    PlayerPrefs::SetInt("level", 3);
    PlayerPrefs::SetFloat("volume", 0.75f);
    PlayerPrefs::SetString("name", "Sarge");
    PlayerPrefs::Save();
    EXPECT_EQ(PlayerPrefs::GetInt("level"), 3);
    EXPECT_EQ(PlayerPrefs::GetFloat("volume"), 0.75f);
    EXPECT_EQ(PlayerPrefs::GetString("name"), "Sarge");
    // The key holds a string, so the caller's default comes back, not a converted value.
    EXPECT_EQ(PlayerPrefs::GetInt("name", -1), -1);

    PlayerPrefs::DeleteKey("level");
    EXPECT_FALSE(PlayerPrefs::HasKey("level"));
    EXPECT_TRUE(PlayerPrefs::HasKey("name"));
    PlayerPrefs::DeleteAll();
    EXPECT_FALSE(PlayerPrefs::HasKey("name"));
}

TEST(PlayerPrefs, ForwardsToTheEngineStoreAndSavesOnRequest) {
    StoreReset reset;
    test::TempDir dir;
    PrefsStore engineStore;
    ASSERT_TRUE(engineStore.open(dir.path()));
    PlayerPrefs::setStore(&engineStore);
    EXPECT_EQ(&PlayerPrefs::store(), &engineStore);

    PlayerPrefs::SetInt("medals", 4);
    EXPECT_EQ(engineStore.getInt("medals", 0), 4);
    EXPECT_TRUE(engineStore.hasUncommittedChanges());
    PlayerPrefs::Save();
    EXPECT_FALSE(engineStore.hasUncommittedChanges());

    // A second store sees only what reached the file, so reading 4 here proves that Save wrote it.
    PrefsStore otherProcessView;
    ASSERT_TRUE(otherProcessView.open(dir.path()));
    EXPECT_EQ(otherProcessView.getInt("medals", 0), 4);

    PlayerPrefs::setStore(nullptr);
    EXPECT_NE(&PlayerPrefs::store(), &engineStore);
    EXPECT_FALSE(PlayerPrefs::HasKey("medals"));
}

}  // namespace
}  // namespace pd
