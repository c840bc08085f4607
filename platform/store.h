// The preferences store: small typed values under string keys (progress,
// options, counters). Every backend keeps an in-memory mirror for reads and
// writes through to its storage at once; a write that did not reach storage
// returns false and leaves the mirror as it was, so reads never claim more
// than what is saved. Such a value is not dropped: it is held and written
// before the next write (the store may be busy or the disk full for a while),
// and a front end ending a run asks Flush() whether anything is still unsaved.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pd {

using StoreValue = std::variant<int32_t, float, std::string>;

struct StoreEntry {
    std::string key;
    StoreValue value;
    bool operator==(const StoreEntry&) const = default;
};

class Store {
public:
    virtual ~Store() = default;
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // False when the value could not be saved (already logged); the old value stays.
    bool SetInt(std::string_view key, int32_t value);
    bool SetFloat(std::string_view key, float value);
    bool SetString(std::string_view key, std::string_view value);

    // A missing key, or one holding another type, gives `fallback`.
    int32_t GetInt(std::string_view key, int32_t fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.f) const;
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;

    bool HasKey(std::string_view key) const;
    // How many keys hold a value.
    size_t KeyCount() const { return table_.size(); }
    // Deleting a missing key succeeds.
    bool DeleteKey(std::string_view key);
    bool DeleteAll();

    // Every key with its value, sorted by key: for state dumps and hashes.
    std::vector<StoreEntry> Entries() const;

    // Writes the values held back by a failed write, waiting longer for a busy
    // store than a write in play does; for the end of a run. True when nothing
    // is left unsaved.
    bool Flush();
    // Some value the game set has not reached storage (yet).
    bool Unsaved() const { return !held_.empty(); }
    // One line for the player when storage is not keeping up: values not saved
    // (and why), or a store that could not be written from the start and keeps
    // progress in memory only. Empty when all is well.
    std::string Problem() const;

    // Opt-in: told just before every write goes to storage and again once it
    // got there (not when it failed). `value` is null for a deletion;
    // DeleteAll reports an empty key. For crash tests; none by default.
    enum class WritePhase { Before, After };
    using WriteObserver = std::function<void(WritePhase, std::string_view key, const StoreValue* value)>;
    void SetWriteObserver(WriteObserver observer) { observer_ = std::move(observer); }

protected:
    Store();
    // Backends save here; the mirror changes only when these return true. On
    // failure they say why with WriteFailed (the store logs it once).
    virtual bool Persist(std::string_view key, const StoreValue& value) = 0;
    virtual bool PersistDelete(std::string_view key) = 0;
    virtual bool PersistDeleteAll() = 0;
    // Flush() is about to try again and may wait longer (a busy timeout).
    virtual void Patient(bool) {}
    void WriteFailed(std::string why) { lastFailure_ = std::move(why); }
    // For backends that load what they hold when they open.
    void LoadIntoMirror(std::string key, StoreValue value);
    // A store that keeps everything in memory because its storage could not
    // be written when it opened: Problem() says so, nothing counts as unsaved.
    void SetMemoryOnly(std::string why) { memoryOnly_ = std::move(why); }

private:
    // One write: a value, a deletion (no value) or, with `all`, every key.
    struct Op {
        std::string key;
        std::optional<StoreValue> value;
        bool all = false;
    };
    bool Write(Op op);
    // One value, its key copied only when it has to be kept (a new key, a held write).
    bool WriteValue(std::string_view key, StoreValue value);
    bool Failed(Op op);        // holds it back and reports once
    bool Apply(const Op& op);  // to storage, then the mirror
    bool ApplyValue(std::string_view key, const StoreValue& value);
    bool WriteHeld();
    void Hold(Op op);
    const StoreValue* Find(std::string_view key) const;
    void Tell(WritePhase phase, std::string_view key, const StoreValue* value) const {
        if (observer_) observer_(phase, key, value);
    }
    // The mirror: keys sorted, each a slice of keyText_. Both have room for a
    // whole park's keys up front, so a first write of a new key in play
    // allocates nothing while there is room.
    struct Slot {
        uint32_t at = 0, size = 0;  // in keyText_
        StoreValue value;
    };
    static constexpr size_t kRoomKeys = 512;
    static constexpr size_t kRoomKeyText = 16 * 1024;
    std::string_view KeyOf(const Slot& s) const { return {keyText_.data() + s.at, s.size}; }
    std::vector<Slot>::iterator Seek(std::string_view key);
    std::vector<Slot>::const_iterator Seek(std::string_view key) const;
    void Put(std::string_view key, StoreValue value);
    void Erase(std::string_view key);
    std::vector<Slot> table_;
    std::string keyText_;
    size_t keyTextUnused_ = 0;  // text of erased keys, reclaimed once it is most of it
    std::vector<Op> held_;      // in the order they were made, one per key
    std::string lastFailure_, memoryOnly_;
    bool reported_ = false;
    WriteObserver observer_;
};

// Tests and headless runs: nothing leaves memory. A front end whose storage is
// missing altogether gives the reason, which Problem() then reports.
class MemoryStore final : public Store {
public:
    explicit MemoryStore(std::string reason = {}) {
        if (!reason.empty()) SetMemoryOnly(std::move(reason));
    }

protected:
    bool Persist(std::string_view, const StoreValue&) override { return true; }
    bool PersistDelete(std::string_view) override { return true; }
    bool PersistDeleteAll() override { return true; }
};

// One value as text with its type in front ("i:42", "f:0.5", "s:hello"), for
// backends that only hold strings (the browser's localStorage). Floats keep
// every bit through the round trip.
std::string EncodeStoreValue(const StoreValue& value);
void EncodeStoreValue(const StoreValue& value, std::string& out);  // into `out`, reusing its room
std::optional<StoreValue> DecodeStoreValue(std::string_view text);

struct StoreOpenResult {
    std::unique_ptr<Store> store;  // null on failure
    std::string error;             // one line, set when `store` is null
};

// The platform's persistent store in `dir` (created 0700 when missing). On the
// desktop this is prefs.sqlite, 0600, in WAL mode with a busy timeout. A
// damaged file is moved aside (logged) and a fresh store starts; an empty one
// is a fresh store (noted in the log). A file or directory the player made
// read-only is read and left alone: the store says so once and keeps changes
// in memory (Problem()). A directory in use by another instance, one that
// cannot be made, or a symbolic link in place of a store file is an error.
StoreOpenResult OpenStore(const std::string& dir);

// Where saves live: --save DIR, then $PADDOCK_SAVE_DIR, then
// $XDG_DATA_HOME/paddock, then ~/.local/share/paddock. Empty variables count
// as unset. Nothing when there is no home either.
std::optional<std::string> ResolveSaveDir(const std::optional<std::string>& cliDir = std::nullopt);

// Creates `dir` and any missing parents with mode 0700. False with a one-line
// reason when it cannot, or when the path is not a directory.
bool EnsureSaveDir(const std::string& dir, std::string* error = nullptr);

// A free name to move a damaged file to: `path`.damaged-YYYYMMDD-HHMMSS (local
// time), with -2, -3... when that is taken (also by its -wal/-shm companions).
std::string DamagedPath(const std::string& path);

// "--save DIR" or "--save=DIR" from the command line, if given.
std::optional<std::string> SaveDirFromArgs(int argc, const char* const* argv);

}  // namespace pd
