#include "platform/prefs/prefs_store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cstdint>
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

// Another game instance commits in microseconds; waiting longer would stall our frame.
constexpr int kBusyTimeoutMs = 100;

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
};

Failure failureOf(sqlite3* db, int code) { return {code, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(code)}; }

// Errors that say nothing about the file itself (another instance holds the lock,
// the disk is full): moving the file aside would throw away good progress.
bool isTransient(int code) {
    switch (code & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
        case SQLITE_NOMEM:
        case SQLITE_FULL:
        case SQLITE_IOERR:
        case SQLITE_INTERRUPT:
            return true;
        default:
            return false;
    }
}

std::optional<Failure> prepare(sqlite3* db, const char* sql, Statement& out) {
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    out.reset(stmt);
    if (rc != SQLITE_OK) return failureOf(db, rc);
    return std::nullopt;
}

// Runs a statement that returns no rows we care about; leaves it ready for reuse.
bool run(sqlite3* db, sqlite3_stmt* stmt, std::string& error) {
    int rc = sqlite3_step(stmt);
    while (rc == SQLITE_ROW) rc = sqlite3_step(stmt);
    if (rc != SQLITE_DONE) error = sqlite3_errmsg(db);
    sqlite3_reset(stmt);
    return rc == SQLITE_DONE;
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
void makePrivate(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
        return;
    }
    // Files left by an older build may carry a wider mode. chmod by name rather than
    // open() and close(): closing any descriptor of the file would drop SQLite's locks.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const fs::path part = file.string() + suffix;
        struct stat st {};
        if (::stat(part.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 07777) != 0600)
            ::chmod(part.c_str(), 0600);
    }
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
    fs::path path;
    std::unique_ptr<sqlite3, CloseDb> db;  // first, so that it is closed after the statements
    Statement begin, commit, rollback, upsert, erase, eraseAll;

    std::optional<Failure> connect(Values& values, int& skipped);
    bool loadRow(sqlite3_stmt* row, Values& values) const;
};

std::optional<Failure> PrefsStore::Database::connect(Values& values, int& skipped) {
    makePrivate(path);
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    db.reset(handle);
    if (rc != SQLITE_OK) return failureOf(handle, rc);
    sqlite3* h = db.get();
    sqlite3_extended_result_codes(h, 1);
    sqlite3_busy_timeout(h, kBusyTimeoutMs);
    // Until the file has passed the checks nothing may be written to it, so that
    // a damaged save is moved aside exactly as found: check and load before
    // switching the journal mode, and don't let closing fold (or delete) the -wal.
    sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    std::vector<std::string> problems;
    if (auto failure = query(h, "PRAGMA integrity_check", &problems)) return failure;
    if (problems.size() != 1 || problems.front() != "ok")
        return Failure{SQLITE_CORRUPT, "integrity check failed: " + (problems.empty() ? "" : problems.front())};
    if (auto failure = query(h, kCreateTable)) return failure;

    // A table of the same name laid out differently fails to prepare here.
    Statement select;
    for (auto [sql, stmt] : {std::pair{kSelectAll, &select}, {kUpsert, &upsert}, {kDelete, &erase},
                             {kDeleteAll, &eraseAll}, {"BEGIN IMMEDIATE", &begin}, {"COMMIT", &commit},
                             {"ROLLBACK", &rollback}})
        if (auto failure = prepare(h, sql, *stmt)) return failure;

    int step;
    while ((step = sqlite3_step(select.get())) == SQLITE_ROW)
        if (!loadRow(select.get(), values)) ++skipped;
    if (step != SQLITE_DONE) return failureOf(h, step);
    select.reset();

    // WAL with synchronous=NORMAL: a commit costs no fsync, and a killed process
    // still keeps every committed frame (only a power cut can lose the latest).
    std::vector<std::string> mode;
    if (auto failure = query(h, "PRAGMA journal_mode=WAL", &mode)) return failure;
    if (mode != std::vector<std::string>{"wal"})
        Log::info("prefs: " + path.string() + " stays in journal mode " + (mode.empty() ? "?" : mode.front()));
    if (auto failure = query(h, "PRAGMA synchronous=NORMAL")) return failure;
    sqlite3_db_config(h, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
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
    auto inMemoryOnly = [](const std::string& why) {
        Log::error(why + "; keeping settings in memory only");
        return false;
    };
    if (!ensureDataDirectory(dataDir)) return inMemoryOnly("prefs: no usable data directory at " + dataDir.string());

    const fs::path file = dataDir / "prefs.db";
    Values loaded;
    int skipped = 0;
    Failure failure{SQLITE_OK, {}};
    auto attempt = [&]() {
        loaded.clear();
        skipped = 0;
        auto db = std::make_unique<Database>();
        db->path = file;
        if (auto problem = db->connect(loaded, skipped)) {
            failure = std::move(*problem);
            db.reset();
        }
        return db;
    };
    const auto couldNotCreate = [&] {
        return "prefs: could not create " + file.string() + " (" + failure.reason + ")";
    };

    std::unique_ptr<Database> db = attempt();
    if (!db) {
        const std::string what = "prefs: could not open " + file.string() + " (" + failure.reason + ")";
        if (isTransient(failure.code)) return inMemoryOnly(what);
        if (!isTaken(file)) return inMemoryOnly(couldNotCreate());
        std::string moveError;
        const auto movedTo = moveAside(file, moveError);
        if (!movedTo) return inMemoryOnly(what + " nor move it aside (" + moveError + ")");
        Log::error(what + "; moved it to " + movedTo->string() + " and starting with defaults");
        db = attempt();
        if (!db) return inMemoryOnly(couldNotCreate());
    }
    if (skipped > 0)
        Log::error("prefs: ignored " + std::to_string(skipped) + " unreadable entries in " + file.string());
    db_ = std::move(db);
    values_ = std::move(loaded);
    return true;
}

void PrefsStore::close() {
    if (!db_) return;
    commit();
    if (hasUncommittedChanges())
        Log::error("prefs: closing " + db_->path.string() + " with changes that could not be saved");
    db_.reset();
    commitFailing_ = false;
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
    std::string error;
    if (db_ && !writePending(error)) {
        if (!commitFailing_)
            Log::error("prefs: could not save settings to " + db_->path.string() + " (" + error +
                       "); keeping the changes for the next try");
        commitFailing_ = true;
        return;
    }
    if (commitFailing_) Log::info("prefs: saving to " + db_->path.string() + " works again");
    commitFailing_ = false;
    dirtyKeys_.clear();
    clearAll_ = false;
}

bool PrefsStore::writePending(std::string& error) {
    sqlite3* h = db_->db.get();
    bool ok = run(h, db_->begin.get(), error);
    if (ok && clearAll_) ok = run(h, db_->eraseAll.get(), error);
    for (auto key = dirtyKeys_.begin(); ok && key != dirtyKeys_.end(); ++key) {
        const auto value = values_.find(*key);
        if (value == values_.end()) {
            sqlite3_stmt* stmt = db_->erase.get();
            bindText(stmt, 1, *key);
            ok = run(h, stmt, error);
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
        ok = run(h, stmt, error);
    }
    if (ok) ok = run(h, db_->commit.get(), error);
    if (!ok && sqlite3_get_autocommit(h) == 0) {
        std::string ignored;
        run(h, db_->rollback.get(), ignored);
    }
    return ok;
}

}  // namespace pd
