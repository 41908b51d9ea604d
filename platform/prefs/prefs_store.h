#pragma once
// The persistent key-value store all player progress and settings live in.
//
// Reads and writes go to an in-memory map, so they cost nothing during a frame;
// commit() writes what changed to <data dir>/prefs.db in one SQLite
// transaction. The engine commits at the end of every frame that wrote and on
// quit. A damaged save never stops the game: it is moved aside and the store
// starts with defaults. A save that is fine but cannot be written (permissions,
// a read-only or full disk) is loaded and left as it is; the run keeps its
// changes in memory. Links at the store's names are never followed. Main
// thread only.

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <variant>

namespace pd {

class PrefsStore {
public:
    PrefsStore();
    ~PrefsStore();  // closes, which commits
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    // Closes any file open so far, then replaces the contents with those of
    // dataDir/prefs.db, creating the directory and the file as needed. Returns
    // false when no file could be used; the store then works in memory only.
    bool open(const std::filesystem::path& dataDir);
    // Commits, then detaches from the file; the values stay readable in memory.
    void close();
    bool isPersistent() const { return db_ != nullptr; }
    // Loaded from a save that could not be opened for writing: nothing is saved.
    bool isReadOnly() const { return readOnly_; }
    // prefs.db while a file is open, otherwise empty.
    std::filesystem::path databasePath() const;

    // An absent key, or one holding another type, yields the default.
    int getInt(std::string_view key, int def) const;
    float getFloat(std::string_view key, float def) const;
    std::string getString(std::string_view key, std::string_view def) const;
    bool hasKey(std::string_view key) const;

    // Visible to the next read at once; written to the file by the next commit().
    void setInt(std::string_view key, int value);
    void setFloat(std::string_view key, float value);
    void setString(std::string_view key, std::string_view value);
    void deleteKey(std::string_view key);
    void deleteAll();

    // Writes every change since the last commit in one transaction, without
    // waiting for a lock another program holds. On failure the changes stay
    // pending for the next call.
    void commit();
    bool hasUncommittedChanges() const { return clearAll_ || !dirtyKeys_.empty(); }

private:
    struct Database;
    using Value = std::variant<int, float, std::string>;
    using Values = std::map<std::string, Value, std::less<>>;

    template <class T>
    const T* find(std::string_view key) const;
    void set(std::string_view key, Value value);
    int writePending(std::string& error);  // SQLite's result code

    std::unique_ptr<Database> db_;
    Values values_;
    std::set<std::string, std::less<>> dirtyKeys_;
    bool clearAll_ = false;
    bool commitFailing_ = false;  // so a broken disk logs once, not once per frame
    bool commitBusy_ = false;     // likewise for a lock held by another program
    bool readOnly_ = false;
};

}  // namespace pd
