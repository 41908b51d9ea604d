#include "platform/prefs/prefs_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/core/log.h"
#include "platform/prefs/data_dir.h"

namespace pd {
namespace fs = std::filesystem;

namespace {

// Stored in the type column; never renumber, files in the field depend on them.
enum class StoredType : std::int64_t { Int = 0, Float = 1, String = 2 };

constexpr int kOpenBusyTimeoutMs = 100;
constexpr int kCloseBusyTimeoutMs = 250;

constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS prefs("
    "key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, ival INTEGER, fval REAL, sval TEXT)";
constexpr const char* kSelectAll = "SELECT key, type, ival, fval, sval FROM prefs";
constexpr const char* kUpsert =
    "INSERT INTO prefs(key, type, ival, fval, sval) VALUES(?1, ?2, ?3, ?4, ?5) "
    "ON CONFLICT(key) DO UPDATE SET type = excluded.type, ival = excluded.ival, "
    "fval = excluded.fval, sval = excluded.sval";
constexpr const char* kDelete = "DELETE FROM prefs WHERE key = ?1";
constexpr const char* kDeleteAll = "DELETE FROM prefs";

struct CloseDb {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
struct FinalizeStatement {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

struct Failure {
    int code;
    std::string reason;
    bool corrupt = false;  // the file itself is damaged or not a save: move it aside
};

// Only what SQLite says about the file's contents makes a save corrupt. Anything
// else (permissions, a read-only or full disk, another instance's lock) says
// nothing about the file, and moving it aside would make good progress look lost.
bool isCorrupt(int code) {
    switch (code & 0xff) {
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return true;
        default:
            return false;
    }
}

bool isLockHeld(int code) { return (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED; }

Failure failureOf(sqlite3* db, int code) {
    return {code, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code), isCorrupt(code)};
}

std::optional<Failure> prepare(sqlite3* db, const char* sql, Statement& out) {
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    out.reset(stmt);
    if (rc != SQLITE_OK) return failureOf(db, rc);
    return std::nullopt;
}

// Runs a statement that returns no rows we care about; leaves it ready for reuse.
// SQLITE_OK when it ran to the end, otherwise SQLite's code, with its message in error.
int run(sqlite3* db, sqlite3_stmt* stmt, std::string& error) {
    int rc = sqlite3_step(stmt);
    while (rc == SQLITE_ROW) rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) error = sqlite3_errmsg(db);
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Runs a one-off statement at open time and collects the first column of every row.
std::optional<Failure> query(sqlite3* db, const char* sql, std::vector<std::string>* rows = nullptr) {
    Statement stmt;
    if (auto failure = prepare(db, sql, stmt)) return failure;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        if (rows == nullptr) continue;
        const auto* text = sqlite3_column_text(stmt.get(), 0);
        rows->emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
    }
    if (rc != SQLITE_DONE) return failureOf(db, rc);
    return std::nullopt;
}

void bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    // The bound strings outlive the step that reads them, so SQLite need not copy.
    sqlite3_bind_text64(stmt, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
}

std::string columnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return text != nullptr ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))) : "";
}

// SQLite creates files 0644 minus the umask and gives the -wal and -shm files the
// mode of the database, so making prefs.db private first covers all three.
// True when it made the file, empty, just now.
bool makePrivate(const fs::path& file) {
    // O_EXCL never follows a symbolic link at the name.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
        return true;
    }
    // Files left by an older build may carry a wider mode. Changed by name rather
    // than through open() and close(): closing any descriptor of the file would drop
    // SQLite's locks; and never through a link, which could point out of the data
    // directory. The save itself only loses bits, so one the player made read-only
    // stays so; SQLite's own -wal and -shm must stay usable.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const fs::path part = file.string() + suffix;
        struct stat st {};
        if (::lstat(part.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        const mode_t mode = st.st_mode & 07777;
        const mode_t wanted = *suffix == '\0' ? mode & 0600 : 0600;
        if (mode != wanted) ::fchmodat(AT_FDCWD, part.c_str(), wanted, AT_SYMLINK_NOFOLLOW);
    }
    return false;
}

// A link or anything but a plain file at the store's names: the store never opens
// through it (nor changes what it points at).
std::optional<std::string> strangeEntry(const fs::path& file) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const fs::path part = file.string() + suffix;
        struct stat st {};
        if (::lstat(part.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) return part.string() + " is a symbolic link";
        if (!S_ISREG(st.st_mode)) return part.string() + " is not a regular file";
    }
    return std::nullopt;
}

std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    ::gmtime_r(&now, &utc);
    char text[32];
    const std::size_t length = std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &utc);
    return std::string(text, length);
}

bool isTaken(const fs::path& path) {
    std::error_code ec;
    // Anything but a clear "not there" counts as taken: never overwrite a moved-aside save.
    return fs::symlink_status(path, ec).type() != fs::file_type::not_found;
}

// Renames prefs.db and its -wal/-shm companions to prefs.db.corrupt-<UTC time>,
// keeping any file an earlier failure put there. Returns the new name of prefs.db.
std::optional<fs::path> moveAside(const fs::path& file, std::string& error) {
    const std::string base = file.string() + ".corrupt-" + utcStamp();
    fs::path target = base;
    for (int n = 1; isTaken(target); ++n) target = base + "-" + std::to_string(n);
    std::error_code ec;
    fs::rename(file, target, ec);
    // A -wal left next to a fresh database could be replayed into it, so the
    // companions must go too.
    for (const char* suffix : {"-wal", "-shm"}) {
        const fs::path part = file.string() + suffix;
        if (!ec && isTaken(part)) fs::rename(part, target.string() + suffix, ec);
    }
    if (ec) {
        error = ec.message();
        return std::nullopt;
    }
    return target;
}

bool sameValue(const std::variant<int, float, std::string>& a, const std::variant<int, float, std::string>& b) {
    if (a.index() != b.index()) return false;
    // Bit comparison: -0 differs from 0 and NaN equals itself, as they do on disk.
    if (const float* f = std::get_if<float>(&a))
        return std::bit_cast<std::uint32_t>(*f) == std::bit_cast<std::uint32_t>(std::get<float>(b));
    return a == b;
}

}  // namespace

struct PrefsStore::Database {
    // ReadOnly and Immutable only load: Immutable reads the file alone, without
    // the -wal and -shm and without locks, for when not even those can be made.
    enum class Mode { ReadWrite, ReadOnly, Immutable };

    fs::path path;
    std::unique_ptr<sqlite3, CloseDb> db;  // first, so that it is closed after the statements
    Statement begin, commit, rollback, upsert, erase, eraseAll;

    std::optional<Failure> connect(Mode mode, Values& values, int& skipped);
    bool loadRow(sqlite3_stmt* row, Values& values) const;
};

std::optional<Failure> PrefsStore::Database::connect(Mode mode, Values& values, int& skipped) {
    const bool writable = mode == Mode::ReadWrite;
    // A save made just now, with no -wal or -shm beside it that could be
    // replayed into it, holds nothing the checks below protect.
    const bool made = writable && makePrivate(path) && !isTaken(path.string() + "-wal") &&
                      !isTaken(path.string() + "-shm");
    sqlite3* handle = nullptr;
    int flags = SQLITE_OPEN_NOFOLLOW | (writable ? SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE : SQLITE_OPEN_READONLY);
    std::string name = path.string();
    if (mode == Mode::Immutable) {
        flags |= SQLITE_OPEN_URI;
        std::string text = "file:";
        // Only '?', '#' and '%' mean something in a file name URI.
        for (char c : name) {
            if (c == '?' || c == '#' || c == '%') {
                char hex[4];
                std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
                text += hex;
            } else {
                text += c;
            }
        }
        name = text + "?immutable=1";
    }
    const int rc = sqlite3_open_v2(name.c_str(), &handle, flags, nullptr);
    db.reset(handle);
    if (rc != SQLITE_OK) return failureOf(handle, rc);
    sqlite3* h = db.get();
    sqlite3_extended_result_codes(h, 1);
    // Another instance commits in microseconds; at start-up it is worth waiting for.
    sqlite3_busy_timeout(h, kOpenBusyTimeoutMs);
    // Until the file has passed the checks nothing may be written to it, so that
    // a damaged save is moved aside exactly as found: check and load before
    // switching the journal mode, and don't let closing fold (or delete) the -wal.
    sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    std::vector<std::string> problems;
    if (auto failure = query(h, "PRAGMA integrity_check", &problems)) return failure;
    if (problems.size() != 1 || problems.front() != "ok")
        return Failure{SQLITE_CORRUPT, "integrity check failed: " + (problems.empty() ? "" : problems.front()), true};
    // So it is set up without syncs: making the table and switching to WAL
    // would otherwise be two commits through a rollback journal, some eight
    // syncs at every first start. Should the machine die before the first
    // checkpoint, what is lost is this empty start (and, as on any run, the
    // changes not checkpointed yet).
    if (made) {
        if (auto failure = query(h, "PRAGMA synchronous=OFF")) return failure;
        if (auto failure = query(h, "PRAGMA journal_mode=WAL")) return failure;
    }
    if (writable) {
        if (auto failure = query(h, kCreateTable)) return failure;
    } else {
        std::vector<std::string> tables;
        if (auto failure = query(h, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name = 'prefs'", &tables))
            return failure;
        if (tables.empty()) return std::nullopt;  // a save that never held a setting
    }

    // A table of the same name laid out differently fails to prepare here: the
    // file is a database, but not a save of ours.
    Statement select;
    auto prepareLayout = [&](const char* sql, Statement& stmt) -> std::optional<Failure> {
        auto failure = prepare(h, sql, stmt);
        if (failure && (failure->code & 0xff) == SQLITE_ERROR) failure->corrupt = true;
        return failure;
    };
    if (auto failure = prepareLayout(kSelectAll, select)) return failure;
    if (writable) {
        for (auto [sql, stmt] : {std::pair{kUpsert, &upsert}, {kDelete, &erase}, {kDeleteAll, &eraseAll},
                                 {"BEGIN IMMEDIATE", &begin}, {"COMMIT", &commit}, {"ROLLBACK", &rollback}})
            if (auto failure = prepareLayout(sql, *stmt)) return failure;
    }

    int step;
    while ((step = sqlite3_step(select.get())) == SQLITE_ROW)
        if (!loadRow(select.get(), values)) ++skipped;
    if (step != SQLITE_DONE) return failureOf(h, step);
    select.reset();
    if (!writable) return std::nullopt;

    // WAL with synchronous=NORMAL: a commit costs no fsync, and a killed process
    // still keeps every committed frame (only a power cut can lose the latest).
    std::vector<std::string> journal;
    if (auto failure = query(h, "PRAGMA journal_mode=WAL", &journal)) return failure;
    if (journal != std::vector<std::string>{"wal"})
        Log::warning("prefs: " + path.string() + " stays in journal mode " + (journal.empty() ? "?" : journal.front()));
    if (auto failure = query(h, "PRAGMA synchronous=NORMAL")) return failure;
    sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    // The end-of-frame commit must never stall the frame: it tries once and, while
    // someone else holds the write lock, tries again on a later frame.
    sqlite3_busy_timeout(h, 0);
    makePrivate(path);
    return std::nullopt;
}

bool PrefsStore::Database::loadRow(sqlite3_stmt* row, Values& values) const {
    if (sqlite3_column_type(row, 0) != SQLITE_TEXT || sqlite3_column_type(row, 1) != SQLITE_INTEGER) return false;
    std::string key = columnText(row, 0);
    const std::int64_t type = sqlite3_column_int64(row, 1);
    const bool hasInt = sqlite3_column_type(row, 2) == SQLITE_INTEGER;
    const std::int64_t ival = sqlite3_column_int64(row, 2);
    if (type == static_cast<std::int64_t>(StoredType::Int)) {
        if (!hasInt || ival < std::numeric_limits<int>::min() || ival > std::numeric_limits<int>::max()) return false;
        values.insert_or_assign(std::move(key), static_cast<int>(ival));
        return true;
    }
    if (type == static_cast<std::int64_t>(StoredType::Float)) {
        // ival holds the exact bits; fval is there for people reading the file.
        if (!hasInt || ival < 0 || ival > std::numeric_limits<std::uint32_t>::max()) return false;
        values.insert_or_assign(std::move(key), std::bit_cast<float>(static_cast<std::uint32_t>(ival)));
        return true;
    }
    if (type == static_cast<std::int64_t>(StoredType::String)) {
        if (sqlite3_column_type(row, 4) != SQLITE_TEXT) return false;
        values.insert_or_assign(std::move(key), columnText(row, 4));
        return true;
    }
    return false;
}

PrefsStore::PrefsStore() = default;

PrefsStore::~PrefsStore() { close(); }

fs::path PrefsStore::databasePath() const { return db_ ? db_->path : fs::path(); }

bool PrefsStore::open(const fs::path& dataDir) {
    close();
    values_.clear();
    dirtyKeys_.clear();
    clearAll_ = false;
    commitFailing_ = false;
    commitBusy_ = false;
    readOnly_ = false;
    auto inMemoryOnly = [](const std::string& why) {
        Log::error(why + "; keeping settings in memory only");
        return false;
    };
    // The directory's own line says why nothing is saved.
    if (!ensureDataDirectory(dataDir)) return false;

    const fs::path file = dataDir / "prefs.db";
    Values loaded;
    int skipped = 0;
    Failure failure{SQLITE_OK, {}};
    auto attempt = [&](Database::Mode mode) {
        loaded.clear();
        skipped = 0;
        auto db = std::make_unique<Database>();
        db->path = file;
        if (auto problem = db->connect(mode, loaded, skipped)) {
            failure = std::move(*problem);
            db.reset();
        }
        return db;
    };
    auto keep = [&](std::unique_ptr<Database> db) {
        if (skipped > 0)
            Log::error("prefs: ignored " + std::to_string(skipped) + " unreadable entries in " + file.string());
        db_ = std::move(db);
        values_ = std::move(loaded);
        return true;
    };
    // The save is fine but cannot be written: play on with what it holds.
    auto readOnly = [&](const std::string& why, bool withoutLocks) {
        std::unique_ptr<Database> db = withoutLocks ? nullptr : attempt(Database::Mode::ReadOnly);
        // Reading the file alone is only safe while nobody else is writing it.
        if (!db && (withoutLocks || !isLockHeld(failure.code))) db = attempt(Database::Mode::Immutable);
        if (!db) return inMemoryOnly("prefs: could not open " + file.string() + " (" + why + ")");
        Log::error("prefs: cannot write " + file.string() + " (" + why +
                   "); loaded it read-only, so changes in this run are kept in memory and not saved");
        readOnly_ = true;
        return keep(nullptr);
    };

    if (struct stat st {}; ::lstat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return inMemoryOnly("prefs: " + *strangeEntry(file) + "; the game does not follow it or use it");
    if (auto strange = strangeEntry(file)) return readOnly(*strange, true);

    std::unique_ptr<Database> db = attempt(Database::Mode::ReadWrite);
    if (!db) {
        if (!isTaken(file)) {
            if (!dataDirectoryWritable(dataDir)) return false;
            return inMemoryOnly("prefs: could not create " + file.string() + " (" + failure.reason + ")");
        }
        if (!failure.corrupt) return readOnly(failure.reason, false);
        const std::string what = "prefs: could not open " + file.string() + " (" + failure.reason + ")";
        std::string moveError;
        const auto movedTo = moveAside(file, moveError);
        if (!movedTo) return inMemoryOnly(what + " nor move it aside (" + moveError + ")");
        Log::error(what + "; moved it to " + movedTo->string() + " and starting with defaults");
        db = attempt(Database::Mode::ReadWrite);
        if (!db) return inMemoryOnly("prefs: could not create " + file.string() + " (" + failure.reason + ")");
    }
    if (sqlite3_db_readonly(db->db.get(), "main") == 1) {
        db.reset();
        return readOnly("the file is read-only for this user", false);
    }
    return keep(std::move(db));
}

void PrefsStore::close() {
    if (!db_) return;
    // The last chance to save: worth a short wait for another program's commit.
    if (hasUncommittedChanges()) sqlite3_busy_timeout(db_->db.get(), kCloseBusyTimeoutMs);
    commit();
    if (hasUncommittedChanges())
        Log::error("prefs: closing " + db_->path.string() + " with changes that could not be saved");
    db_.reset();
    commitFailing_ = false;
    commitBusy_ = false;
}

template <class T>
const T* PrefsStore::find(std::string_view key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? nullptr : std::get_if<T>(&it->second);
}

int PrefsStore::getInt(std::string_view key, int def) const {
    const int* value = find<int>(key);
    return value != nullptr ? *value : def;
}

float PrefsStore::getFloat(std::string_view key, float def) const {
    const float* value = find<float>(key);
    return value != nullptr ? *value : def;
}

std::string PrefsStore::getString(std::string_view key, std::string_view def) const {
    const std::string* value = find<std::string>(key);
    return value != nullptr ? *value : std::string(def);
}

bool PrefsStore::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void PrefsStore::set(std::string_view key, Value value) {
    const auto it = values_.find(key);
    if (it != values_.end()) {
        // Game code often re-sets the same value each frame; that must not cost a write.
        if (sameValue(it->second, value)) return;
        it->second = std::move(value);
    } else {
        values_.emplace(std::string(key), std::move(value));
    }
    if (dirtyKeys_.find(key) == dirtyKeys_.end()) dirtyKeys_.emplace(key);
}

void PrefsStore::setInt(std::string_view key, int value) { set(key, value); }
void PrefsStore::setFloat(std::string_view key, float value) { set(key, value); }
void PrefsStore::setString(std::string_view key, std::string_view value) { set(key, std::string(value)); }

void PrefsStore::deleteKey(std::string_view key) {
    const auto it = values_.find(key);
    if (it == values_.end()) return;
    values_.erase(it);
    if (dirtyKeys_.find(key) == dirtyKeys_.end()) dirtyKeys_.emplace(key);
}

void PrefsStore::deleteAll() {
    values_.clear();
    dirtyKeys_.clear();
    clearAll_ = true;
}

void PrefsStore::commit() {
    if (!hasUncommittedChanges()) return;
    if (db_) {
        std::string error;
        const int rc = writePending(error);
        if (rc != SQLITE_OK) {
            if (isLockHeld(rc)) {
                if (!commitBusy_)
                    Log::error("prefs: " + db_->path.string() +
                               " is busy (another program holds its write lock); keeping the changes and trying "
                               "again on a later frame");
                commitBusy_ = true;
            } else {
                if (!commitFailing_)
                    Log::error("prefs: could not save settings to " + db_->path.string() + " (" + error +
                               "); keeping the changes for the next try");
                commitFailing_ = true;
            }
            return;
        }
        if (commitFailing_ || commitBusy_) Log::status("prefs: saving to " + db_->path.string() + " works again");
    }
    commitFailing_ = false;
    commitBusy_ = false;
    dirtyKeys_.clear();
    clearAll_ = false;
}

int PrefsStore::writePending(std::string& error) {
    sqlite3* h = db_->db.get();
    int rc = run(h, db_->begin.get(), error);
    if (rc == SQLITE_OK && clearAll_) rc = run(h, db_->eraseAll.get(), error);
    for (auto key = dirtyKeys_.begin(); rc == SQLITE_OK && key != dirtyKeys_.end(); ++key) {
        const auto value = values_.find(*key);
        if (value == values_.end()) {
            sqlite3_stmt* stmt = db_->erase.get();
            bindText(stmt, 1, *key);
            rc = run(h, stmt, error);
            continue;
        }
        sqlite3_stmt* stmt = db_->upsert.get();
        bindText(stmt, 1, *key);
        sqlite3_bind_null(stmt, 3);
        sqlite3_bind_null(stmt, 4);
        sqlite3_bind_null(stmt, 5);
        if (const int* i = std::get_if<int>(&value->second)) {
            sqlite3_bind_int64(stmt, 2, static_cast<std::int64_t>(StoredType::Int));
            sqlite3_bind_int64(stmt, 3, *i);
        } else if (const float* f = std::get_if<float>(&value->second)) {
            // REAL alone can't carry every float back: SQLite stores NaN as NULL and
            // integral values such as -0 as integers, so the bits go along in ival.
            sqlite3_bind_int64(stmt, 2, static_cast<std::int64_t>(StoredType::Float));
            sqlite3_bind_int64(stmt, 3, std::bit_cast<std::uint32_t>(*f));
            sqlite3_bind_double(stmt, 4, static_cast<double>(*f));
        } else {
            sqlite3_bind_int64(stmt, 2, static_cast<std::int64_t>(StoredType::String));
            bindText(stmt, 5, std::get<std::string>(value->second));
        }
        rc = run(h, stmt, error);
    }
    if (rc == SQLITE_OK) rc = run(h, db_->commit.get(), error);
    if (rc != SQLITE_OK && sqlite3_get_autocommit(h) == 0) {
        std::string ignored;
        run(h, db_->rollback.get(), ignored);
    }
    return rc;
}

}  // namespace pd
