#pragma once
// The settings and progress API game code uses, with the Unity-style names our
// components are written against. Everything forwards to the store the engine
// installed.

#include <string>
#include <string_view>

#include "platform/prefs/prefs_store.h"

namespace pd {

struct PlayerPrefs {
    static int GetInt(std::string_view key, int defaultValue = 0);
    static float GetFloat(std::string_view key, float defaultValue = 0);
    static std::string GetString(std::string_view key, std::string_view defaultValue = "");
    static void SetInt(std::string_view key, int value);
    static void SetFloat(std::string_view key, float value);
    static void SetString(std::string_view key, std::string_view value);
    static bool HasKey(std::string_view key);
    static void DeleteKey(std::string_view key);
    static void DeleteAll();
    // Commits now instead of at the end of the frame.
    static void Save();

    // The engine's store, or a process-wide in-memory one while none is set.
    static PrefsStore& store();
    // The engine keeps ownership; pass nullptr before destroying it.
    static void setStore(PrefsStore* store);
};

}  // namespace pd
