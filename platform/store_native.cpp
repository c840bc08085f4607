// The desktop store: prefs.sqlite in the save directory, one table of typed
// values, WAL with synchronous=NORMAL so every write is one short autocommit
// that survives the process being killed (not a power cut, by design).
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/log.h"
#include "platform/store.h"

namespace pd {
namespace {

constexpr const char* kFileName = "prefs.sqlite";
constexpr const char* kLockName = "prefs.lock";
// How long a write waits for another program's write transaction (a backup
// tool, a database browser) before its value is held back for later. While
// values are held, writes do not wait at all, so play never stalls; the end
// of a run waits longer.
constexpr int kBusyWaitMs = 200;
constexpr int kEndWaitMs = 2000;
enum ValueType { kInt = 0, kFloat = 1, kText = 2 };

std::string Errno() { return std::strerror(errno); }

class SqliteStore final : public Store {
public:
    explicit SqliteStore(sqlite3* db) : db_(db) { sqlite3_busy_timeout(db_, kBusyWaitMs); }
    ~SqliteStore() override {
        Flush();
        sqlite3_finalize(upsert_);
        sqlite3_finalize(erase_);
        sqlite3_finalize(eraseAll_);
        sqlite3_close(db_);
        // The lock goes last so nobody opens the file while we still hold it.
        if (lockFd_ >= 0) ::close(lockFd_);
    }
    void AdoptLock(int fd) { lockFd_ = fd; }

    // The file has been checked and switched to WAL by now, so a failure here
    // is the disk's, not damage.
    std::string Prepare(std::vector<StoreEntry> rows) {
        if (!PrepareOne("INSERT INTO prefs(key, type, i, r, t) VALUES(?1, ?2, ?3, ?4, ?5) "
                        "ON CONFLICT(key) DO UPDATE SET type = excluded.type, i = excluded.i, "
                        "r = excluded.r, t = excluded.t",
                        &upsert_) ||
            !PrepareOne("DELETE FROM prefs WHERE key = ?1", &erase_) || !PrepareOne("DELETE FROM prefs", &eraseAll_))
            return sqlite3_errmsg(db_);
        for (auto& row : rows) LoadIntoMirror(std::move(row.key), std::move(row.value));
        return {};
    }

protected:
    bool Persist(std::string_view key, const StoreValue& value) override {
        sqlite3_stmt* s = upsert_;
        BindKey(s, key);
        sqlite3_bind_null(s, 3);
        sqlite3_bind_null(s, 4);
        sqlite3_bind_null(s, 5);
        if (const int32_t* i = std::get_if<int32_t>(&value)) {
            sqlite3_bind_int(s, 2, kInt);
            sqlite3_bind_int(s, 3, *i);
        } else if (const float* f = std::get_if<float>(&value)) {
            // The bits are the value: sqlite turns NaN into NULL and -0.0 into 0.
            // The real column is only there for people reading the file.
            sqlite3_bind_int(s, 2, kFloat);
            sqlite3_bind_int64(s, 3, std::bit_cast<uint32_t>(*f));
            if (!std::isnan(*f)) sqlite3_bind_double(s, 4, static_cast<double>(*f));
        } else {
            const std::string& t = std::get<std::string>(value);
            sqlite3_bind_int(s, 2, kText);
            sqlite3_bind_text64(s, 5, t.data(), t.size(), SQLITE_STATIC, SQLITE_UTF8);
        }
        return Run(s, "save", key);
    }
    bool PersistDelete(std::string_view key) override {
        BindKey(erase_, key);
        return Run(erase_, "delete", key);
    }
    bool PersistDeleteAll() override { return Run(eraseAll_, "delete everything", {}); }
    void Patient(bool atEnd) override {
        patient_ = atEnd;
        SetWait();
    }

private:
    bool PrepareOne(const char* sql, sqlite3_stmt** out) {
        return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, out, nullptr) == SQLITE_OK;
    }
    static void BindKey(sqlite3_stmt* s, std::string_view key) {
        sqlite3_bind_text64(s, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    bool Run(sqlite3_stmt* s, const char* what, std::string_view key) {
        int rc = sqlite3_step(s);
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);  // the bound text belongs to the caller
        const bool busy = (rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED;
        if (busy != busy_) {
            busy_ = busy;
            SetWait();
        }
        if (rc == SQLITE_DONE) return true;
        std::string line = std::string("store: could not ") + what;
        if (!key.empty()) line += " '" + std::string(key) + "'";
        WriteFailed(line + ": " + sqlite3_errmsg(db_));
        return false;
    }

    sqlite3* db_;
    int lockFd_ = -1;
    bool busy_ = false;     // the last write found another program's transaction
    bool patient_ = false;  // Flush() at the end of a run
    void SetWait() { sqlite3_busy_timeout(db_, patient_ ? kEndWaitMs : busy_ ? 0 : kBusyWaitMs); }
    sqlite3_stmt* upsert_ = nullptr;
    sqlite3_stmt* erase_ = nullptr;
    sqlite3_stmt* eraseAll_ = nullptr;
};

// What opening an existing file found.
struct Probe {
    enum Kind { Ok, Damaged, Failed } kind = Ok;
    std::string reason;
};

bool IsDamageCode(int rc) {
    rc &= 0xff;
    return rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT;
}

// Runs one pragma and returns its first text column; sets `rc`.
std::string Pragma(sqlite3* db, const char* sql, int* rc) {
    sqlite3_stmt* s = nullptr;
    std::string out;
    *rc = sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
    if (*rc == SQLITE_OK) {
        *rc = sqlite3_step(s);
        if (*rc == SQLITE_ROW) {
            const unsigned char* t = sqlite3_column_text(s, 0);
            if (t) out = reinterpret_cast<const char*>(t);
            *rc = SQLITE_OK;
        } else if (*rc == SQLITE_DONE) {
            *rc = SQLITE_OK;
        }
    }
    sqlite3_finalize(s);
    return out;
}

// Reads every row, before anything writes to the file: a database that is not
// ours, or holds values we cannot read, is left exactly as we found it.
Probe ReadRows(sqlite3* db, std::vector<StoreEntry>* rows) {
    sqlite3_stmt* s = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT name FROM sqlite_schema WHERE type = 'table'", -1, &s, nullptr);
    bool ours = false;
    std::string foreign;
    while (rc == SQLITE_OK && sqlite3_step(s) == SQLITE_ROW) {
        std::string name = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        if (name == "prefs") ours = true;
        else foreign = name;
    }
    if (rc == SQLITE_OK) rc = sqlite3_errcode(db) & 0xff;
    sqlite3_finalize(s);
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        return {IsDamageCode(rc) ? Probe::Damaged : Probe::Failed, sqlite3_errmsg(db)};
    if (!foreign.empty()) return {Probe::Damaged, "not a preferences file (has table " + foreign + ")"};
    if (!ours) return {};

    if (sqlite3_prepare_v2(db, "SELECT key, type, i, r, t FROM prefs", -1, &s, nullptr) != SQLITE_OK)
        return {Probe::Damaged, std::string("unexpected layout: ") + sqlite3_errmsg(db)};
    std::string problem;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        const char* key = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        int type = sqlite3_column_int(s, 1);
        bool hasInt = sqlite3_column_type(s, 2) == SQLITE_INTEGER;
        sqlite3_int64 i = sqlite3_column_int64(s, 2);
        if (!key) {
            problem = "a row without a key";
        } else if (type == kInt && hasInt && i >= INT32_MIN && i <= INT32_MAX) {
            rows->push_back({key, static_cast<int32_t>(i)});
        } else if (type == kFloat && hasInt && i >= 0 && i <= UINT32_MAX) {
            rows->push_back({key, std::bit_cast<float>(static_cast<uint32_t>(i))});
        } else if (type == kText && sqlite3_column_type(s, 4) == SQLITE_TEXT) {
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(s, 4));
            rows->push_back({key, std::string(t, static_cast<size_t>(sqlite3_column_bytes(s, 4)))});
        } else {
            problem = std::string("an unreadable value for '") + key + "'";
        }
        if (!problem.empty()) break;
    }
    if (problem.empty() && rc != SQLITE_DONE) {
        sqlite3_finalize(s);
        return {IsDamageCode(rc) ? Probe::Damaged : Probe::Failed, sqlite3_errmsg(db)};
    }
    sqlite3_finalize(s);
    if (!problem.empty()) return {Probe::Damaged, problem};
    return {};
}

Probe Check(sqlite3* db, std::vector<StoreEntry>* rows) {
    int rc;
    std::string integrity = Pragma(db, "PRAGMA integrity_check", &rc);
    if (IsDamageCode(rc)) return {Probe::Damaged, sqlite3_errmsg(db)};
    if (rc != SQLITE_OK) return {Probe::Failed, sqlite3_errmsg(db)};
    if (integrity != "ok") return {Probe::Damaged, "integrity check: " + integrity};
    if (Probe p = ReadRows(db, rows); p.kind != Probe::Ok) return p;
    std::string mode = Pragma(db, "PRAGMA journal_mode=WAL", &rc);
    if (rc != SQLITE_OK) return {IsDamageCode(rc) ? Probe::Damaged : Probe::Failed, sqlite3_errmsg(db)};
    if (mode != "wal") return {Probe::Failed, "cannot switch to WAL (journal mode " + mode + ")"};
    Pragma(db, "PRAGMA synchronous=NORMAL", &rc);
    if (rc == SQLITE_OK)
        Pragma(db,
               "CREATE TABLE IF NOT EXISTS prefs(key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, "
               "i INTEGER, r REAL, t TEXT) WITHOUT ROWID",
               &rc);
    if (rc != SQLITE_OK) return {IsDamageCode(rc) ? Probe::Damaged : Probe::Failed, sqlite3_errmsg(db)};
    return {};
}

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Moves the file and its WAL companions aside under one free name; the
// companions keep their suffixes so the copy can still be opened as a whole.
bool MoveAside(const std::string& path, std::string* asidePath, std::string* error) {
    std::string target = DamagedPath(path);
    if (::rename(path.c_str(), target.c_str()) != 0) {
        *error = "cannot move " + path + " aside: " + Errno();
        return false;
    }
    for (const char* suffix : {"-wal", "-shm"}) {
        std::string from = path + suffix;
        if (Exists(from) && ::rename(from.c_str(), (target + suffix).c_str()) != 0) {
            *error = "cannot move " + from + " aside: " + Errno();
            return false;
        }
    }
    *asidePath = target;
    return true;
}

// Opens (creating 0600 when missing) and checks; `db` is set only when Ok.
Probe OpenChecked(const std::string& path, sqlite3** db, std::vector<StoreEntry>* rows) {
    *db = nullptr;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return {Probe::Damaged, "not a regular file"};
        if (st.st_size == 0) log::Info("store: " + path + " is empty; starting a new store in it");
        if ((st.st_mode & 07777) != 0600) {
            // Private, as when we made it; the file itself, never what a link points at.
            int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (fd >= 0) {
                ::fchmod(fd, 0600);
                ::close(fd);
            }
        }
    } else if (errno == ENOENT) {
        // sqlite would create it 0644; we want it private, and the WAL files copy this mode.
        int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) return {Probe::Failed, "cannot create " + path + ": " + Errno()};
        ::close(fd);
    } else {
        return {Probe::Failed, "cannot reach " + path + ": " + Errno()};
    }

    sqlite3* handle = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &handle, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW,
                             nullptr);
    if (rc == SQLITE_OK) sqlite3_busy_timeout(handle, kBusyWaitMs);
    if (rc != SQLITE_OK) {
        Probe p{IsDamageCode(rc) ? Probe::Damaged : Probe::Failed,
                handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc)};
        sqlite3_close(handle);
        return p;
    }
    sqlite3_extended_result_codes(handle, 1);
    Probe p = Check(handle, rows);
    if (p.kind != Probe::Ok) {
        sqlite3_close(handle);
        if (p.kind == Probe::Failed) p.reason = path + ": " + p.reason;
        return p;
    }
    *db = handle;
    return p;
}

bool IsLink(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Why the store cannot be written as the player left it (a folder or file made
// read-only), or nothing. The owner's write bit counts even for root: it is the
// player's choice.
std::string ReadOnlyReason(const std::string& dir, const std::string& path) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) == 0 && (!(st.st_mode & S_IWUSR) || ::access(dir.c_str(), W_OK) != 0))
        return dir + " is read-only";
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    if (!(st.st_mode & S_IWUSR) || ::access(path.c_str(), W_OK) != 0) return path + " is read-only";
    return {};
}

// Changes live in memory only; what the file held is read as it is.
class MemoryOnlyStore final : public Store {
public:
    MemoryOnlyStore(std::vector<StoreEntry> rows, std::string why) {
        for (auto& row : rows) LoadIntoMirror(std::move(row.key), std::move(row.value));
        SetMemoryOnly(std::move(why));
    }

protected:
    bool Persist(std::string_view, const StoreValue&) override { return true; }
    bool PersistDelete(std::string_view) override { return true; }
    bool PersistDeleteAll() override { return true; }
};

// sqlite's URI form of a path, for opening it with query parameters.
std::string FileUri(const std::string& path) {
    std::string out = "file:";
    for (char c : path) {
        if (c == '%' || c == '?' || c == '#') {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", static_cast<unsigned char>(c));
            out += buf;
        } else {
            out += c;
        }
    }
    return out;
}

// Reads a store that cannot be written and plays on in memory, saying so once.
// Nothing in the folder is created, moved or changed.
StoreOpenResult OpenReadOnly(const std::string& dir, const std::string& path, const std::string& why) {
    std::vector<StoreEntry> rows;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && st.st_size > 0) {
        // Without a WAL the file holds everything; immutable then needs no -shm beside it.
        const bool wal = ::lstat((path + "-wal").c_str(), &st) == 0;
        const std::string name = wal ? path : FileUri(path) + "?immutable=1";
        sqlite3* db = nullptr;
        int rc = sqlite3_open_v2(name.c_str(), &db,
                                 SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_URI,
                                 nullptr);
        Probe p =
            rc == SQLITE_OK ? ReadRows(db, &rows) : Probe{Probe::Failed, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)};
        sqlite3_close(db);
        if (p.kind != Probe::Ok)
            return {nullptr,
                    "store: cannot open preferences in " + dir + ": " + why + " and cannot be read (" + p.reason + ")"};
    }
    std::string line = "store: " + why + "; playing on with progress kept in memory only, nothing will be saved";
    log::Error(line);
    return {std::make_unique<MemoryOnlyStore>(std::move(rows), line), {}};
}

}  // namespace

StoreOpenResult OpenStore(const std::string& dir) {
    auto fail = [&](const std::string& why) {
        return StoreOpenResult{nullptr, "store: cannot open preferences in " + dir + ": " + why};
    };
    std::string error;
    if (!EnsureSaveDir(dir, &error)) return fail(error);

    std::string path = dir + "/" + kFileName;
    std::string lockPath = dir + "/" + kLockName;
    for (const std::string& p : {path, path + "-wal", path + "-shm", lockPath})
        if (IsLink(p)) return fail(p + " is a symbolic link; the store does not follow links out of its directory");
    if (std::string why = ReadOnlyReason(dir, path); !why.empty()) return OpenReadOnly(dir, path, why);

    // One game per save directory: the lock lives as long as the store.
    int lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lockFd < 0) return fail("cannot create " + lockPath + ": " + Errno());
    if (::flock(lockFd, LOCK_EX | LOCK_NB) != 0) {
        std::string why = errno == EWOULDBLOCK ? "the save directory is in use by another Paddock instance"
                                               : "cannot lock " + lockPath + ": " + Errno();
        ::close(lockFd);
        return fail(why);
    }

    sqlite3* db = nullptr;
    for (int attempt = 0; attempt < 2; ++attempt) {
        std::vector<StoreEntry> rows;
        Probe p = OpenChecked(path, &db, &rows);
        if (p.kind == Probe::Ok) {
            auto store = std::make_unique<SqliteStore>(db);
            std::string problem = store->Prepare(std::move(rows));
            if (problem.empty()) {
                store->AdoptLock(lockFd);
                return {std::move(store), {}};
            }
            store.reset();
            ::close(lockFd);
            return fail(problem);
        }
        if (p.kind == Probe::Failed || attempt == 1) {
            ::close(lockFd);
            return fail(p.reason);
        }
        std::string aside;
        if (!MoveAside(path, &aside, &error)) {
            ::close(lockFd);
            return fail(p.reason + "; " + error);
        }
        log::Error("store: " + path + " is damaged (" + p.reason + "); kept it as " + aside + " and started fresh");
    }
    ::close(lockFd);
    return fail("unreachable");
}

}  // namespace pd
