// The preferences store: small typed values under string keys (progress,
// options, counters). Every backend keeps an in-memory mirror for reads and
// writes through to its storage at once; a write that did not reach storage
// returns false and leaves the mirror as it was, so reads never claim more
// than what is saved.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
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
    // Deleting a missing key succeeds.
    bool DeleteKey(std::string_view key);
    bool DeleteAll();

    // Every key with its value, sorted by key: for state dumps and hashes.
    std::vector<StoreEntry> Entries() const;

    // Opt-in: told just before every write goes to storage and again once it
    // got there (not when it failed). `value` is null for a deletion;
    // DeleteAll reports an empty key. For crash tests; none by default.
    enum class WritePhase { Before, After };
    using WriteObserver = std::function<void(WritePhase, std::string_view key, const StoreValue* value)>;
    void SetWriteObserver(WriteObserver observer) { observer_ = std::move(observer); }

protected:
    Store() = default;
    // Backends save here; the mirror changes only when these return true.
    virtual bool Persist(std::string_view key, const StoreValue& value) = 0;
    virtual bool PersistDelete(std::string_view key) = 0;
    virtual bool PersistDeleteAll() = 0;
    // For backends that load what they hold when they open.
    void LoadIntoMirror(std::string key, StoreValue value);

private:
    bool Set(std::string_view key, StoreValue value);
    const StoreValue* Find(std::string_view key) const;
    void Tell(WritePhase phase, std::string_view key, const StoreValue* value) const {
        if (observer_) observer_(phase, key, value);
    }
    std::map<std::string, StoreValue, std::less<>> mirror_;
    WriteObserver observer_;
};

// Tests and headless runs: nothing leaves memory.
class MemoryStore final : public Store {
protected:
    bool Persist(std::string_view, const StoreValue&) override { return true; }
    bool PersistDelete(std::string_view) override { return true; }
    bool PersistDeleteAll() override { return true; }
};

// One value as text with its type in front ("i:42", "f:0.5", "s:hello"), for
// backends that only hold strings (the browser's localStorage). Floats keep
// every bit through the round trip.
std::string EncodeStoreValue(const StoreValue& value);
std::optional<StoreValue> DecodeStoreValue(std::string_view text);

struct StoreOpenResult {
    std::unique_ptr<Store> store;  // null on failure
    std::string error;             // one line, set when `store` is null
};

// The platform's persistent store in `dir` (created 0700 when missing). On the
// desktop this is prefs.sqlite. A damaged file is moved aside (logged) and a
// fresh store starts; a directory in use by another instance, or one we cannot
// write, is an error.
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
