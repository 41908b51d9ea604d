/*
 * Forwards each static settings call to whichever store is installed at that moment, or to a
 * lazily built in-memory one.
 */
#include "platform/prefs/player_prefs.h"

namespace pd {
namespace {

PrefsStore* current = nullptr;

PrefsStore& fallback() {
    // Never destroyed, so game objects torn down during exit can still use it.
    static PrefsStore* store = new PrefsStore();
    return *store;
}

}  // namespace

PrefsStore& PlayerPrefs::store() { return current != nullptr ? *current : fallback(); }
// Values set earlier on the fallback are not copied across, so install the store before game code
// writes settings.
void PlayerPrefs::setStore(PrefsStore* store) { current = store; }

// A value stored as another type counts as absent: after SetFloat("x", 1), GetInt("x", 5) gives 5.
int PlayerPrefs::GetInt(std::string_view key, int defaultValue) { return store().getInt(key, defaultValue); }
float PlayerPrefs::GetFloat(std::string_view key, float defaultValue) { return store().getFloat(key, defaultValue); }
std::string PlayerPrefs::GetString(std::string_view key, std::string_view defaultValue) {
    return store().getString(key, defaultValue);
}
void PlayerPrefs::SetInt(std::string_view key, int value) { store().setInt(key, value); }
void PlayerPrefs::SetFloat(std::string_view key, float value) { store().setFloat(key, value); }
void PlayerPrefs::SetString(std::string_view key, std::string_view value) { store().setString(key, value); }
bool PlayerPrefs::HasKey(std::string_view key) { return store().hasKey(key); }
void PlayerPrefs::DeleteKey(std::string_view key) { store().deleteKey(key); }
void PlayerPrefs::DeleteAll() { store().deleteAll(); }
// With no database open, as on the fallback, the commit writes nothing and just clears the
// pending-change marks.
void PlayerPrefs::Save() { store().commit(); }

}  // namespace pd
