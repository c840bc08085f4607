/*
 * Keeps typed values in a sorted in-memory table and passes each change to a backend before the
 * table takes it on. A setter or deletion goes through Write or WriteValue, which call the
 * backend's Persist functions and update the table only on success. A failed operation joins
 * held_, which is retried in order ahead of the next write or by Flush; until then reads still
 * give the old value. The remaining functions turn values into text and back, choose and create
 * the save directory, and find a free name for a damaged file.
 */
#include "platform/store.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include <sys/stat.h>

#include "platform/log.h"

namespace pd {

Store::Store() {
    table_.reserve(kRoomKeys);
    keyText_.reserve(kRoomKeyText);
}

std::vector<Store::Slot>::iterator Store::Seek(std::string_view key) {
    // Reuses the const search and turns its result into a mutable iterator by its distance from
    // the start.
    return table_.begin() + (std::as_const(*this).Seek(key) - table_.cbegin());
}

std::vector<Store::Slot>::const_iterator Store::Seek(std::string_view key) const {
    // Gives the first slot whose key is not less than `key`, which is also where a new key
    // belongs. It may be the end or another key's slot, so callers compare before using it.
    return std::lower_bound(table_.begin(), table_.end(), key,
                            [this](const Slot& s, std::string_view k) { return KeyOf(s) < k; });
}

void Store::Put(std::string_view key, StoreValue value) {
    auto it = Seek(key);
    if (it != table_.end() && KeyOf(*it) == key) {
        it->value = std::move(value);
        return;
    }
    // A slot stores an offset and not a pointer, because appending may move the text. New text
    // always goes at the end, whatever place the slot takes in the sorted table.
    const auto at = static_cast<uint32_t>(keyText_.size());
    keyText_.append(key);
    table_.insert(it, Slot{at, static_cast<uint32_t>(key.size()), std::move(value)});
}

void Store::Erase(std::string_view key) {
    auto it = Seek(key);
    if (it == table_.end() || KeyOf(*it) != key) return;
    // The text stays where it is for now, so the offsets of the other slots remain right.
    keyTextUnused_ += it->size;
    table_.erase(it);
    if (table_.empty()) {
        keyText_.clear();
        keyTextUnused_ = 0;
        return;
    }
    // Packs once at least half is unused: with 100 bytes of text, 49 unused return here (98 < 100)
    // and 50 go on.
    if (keyTextUnused_ * 2 < keyText_.size()) return;
    // Mostly text of erased keys: pack what is left, keeping the room.
    std::string packed;
    packed.reserve(keyText_.capacity());
    for (Slot& s : table_) {
        const auto at = static_cast<uint32_t>(packed.size());
        packed.append(KeyOf(s));
        // Changed only after KeyOf has read the old offset, which still refers to keyText_; the
        // packed text is swapped in after the loop.
        s.at = at;
    }
    keyText_.swap(packed);
    keyTextUnused_ = 0;
}

bool Store::ApplyValue(std::string_view key, const StoreValue& value) {
    // The observer hears Before even if the save then fails. At After the table still holds the
    // old value, since Put comes last.
    Tell(WritePhase::Before, key, &value);
    if (!Persist(key, value)) return false;
    Tell(WritePhase::After, key, &value);
    Put(key, value);
    return true;
}

bool Store::Apply(const Op& op) {
    if (!op.all && op.value) return ApplyValue(op.key, *op.value);
    const StoreValue* v = op.value ? &*op.value : nullptr;
    Tell(WritePhase::Before, op.key, v);
    // Deleting everything is tested first, because such an operation also has no value and would
    // otherwise pass for the deletion of an empty key.
    bool ok = op.all ? PersistDeleteAll() : v ? Persist(op.key, *v) : PersistDelete(op.key);
    if (!ok) return false;
    Tell(WritePhase::After, op.key, v);
    if (op.all) {
        table_.clear();
        keyText_.clear();
        keyTextUnused_ = 0;
    } else if (v) {
        Put(op.key, *v);
    } else {
        Erase(op.key);
    }
    return true;
}

bool Store::WriteHeld() {
    while (!held_.empty()) {
        // Stops at the first failure and keeps that operation and those behind it. Each one leaves
        // the list only once it is applied, so a retry resumes where this one stopped.
        if (!Apply(held_.front())) return false;
        held_.erase(held_.begin());
    }
    return true;
}

// A newer write of a key replaces the held one; deleting everything replaces all.
void Store::Hold(Op op) {
    // A held delete-all stays in front of later writes: holding a=2 after [all, a=1] gives [all,
    // a=2]. It is skipped in the match because its key is empty, and a real empty key would
    // otherwise remove it.
    if (op.all) held_.clear();
    else std::erase_if(held_, [&](const Op& h) { return !h.all && h.key == op.key; });
    held_.push_back(std::move(op));
}

bool Store::Write(Op op) {
    // Noted before WriteHeld empties the list, so the recovery message appears only if something
    // had been waiting.
    const bool hadHeld = !held_.empty();
    // What was held goes first, so storage sees the writes in the game's order.
    if (WriteHeld() && Apply(op)) {
        if (hadHeld && reported_) log::Info("store: saving works again; every value held back is saved");
        reported_ = false;
        return true;
    }
    return Failed(std::move(op));
}

// A value written while nothing is held back goes straight out: a payment
// tick saving an existing key makes no copy of it.
bool Store::WriteValue(std::string_view key, StoreValue value) {
    // With values waiting, this one has to queue behind them, so the key is copied into an
    // operation.
    if (!held_.empty()) return Write({std::string(key), std::move(value)});
    if (ApplyValue(key, value)) {
        reported_ = false;
        return true;
    }
    return Failed({std::string(key), std::move(value)});
}

bool Store::Failed(Op op) {
    Hold(std::move(op));
    // One line for a run of failures; a later success clears the flag, and the next failure is
    // logged again.
    if (!reported_) {
        reported_ = true;
        log::Error((lastFailure_.empty() ? std::string("store: a save failed") : lastFailure_) +
                   "; keeping unsaved values and trying again with the next save");
    }
    return false;
}

bool Store::Flush() {
    if (held_.empty()) return true;
    // Patience is switched on only around this retry, so ordinary writes afterwards go back to the
    // short wait.
    Patient(true);
    const bool ok = WriteHeld();
    Patient(false);
    if (ok && reported_) log::Info("store: saving works again; every value held back is saved");
    if (ok) reported_ = false;
    return ok;
}

std::string Store::Problem() const {
    // Unsaved values take precedence over the memory-only notice, as they are what the player
    // stands to lose.
    if (!held_.empty())
        return "progress not saved: " + std::to_string(held_.size()) + (held_.size() == 1 ? " value" : " values") +
               " could not be written (" + lastFailure_ + ")";
    return memoryOnly_;
}

bool Store::SetInt(std::string_view key, int32_t value) { return WriteValue(key, value); }
bool Store::SetFloat(std::string_view key, float value) { return WriteValue(key, value); }
bool Store::SetString(std::string_view key, std::string_view value) {
    return Write({std::string(key), StoreValue(std::string(value))});
}

// The pointer refers into table_ and holds only until the next change to the table, which may move
// or remove the slot.
const StoreValue* Store::Find(std::string_view key) const {
    auto it = Seek(key);
    return it != table_.end() && KeyOf(*it) == key ? &it->value : nullptr;
}

int32_t Store::GetInt(std::string_view key, int32_t fallback) const {
    const StoreValue* v = Find(key);
    // get_if gives null for another type, so a stored float is not converted: GetInt returns the
    // fallback.
    const int32_t* i = v ? std::get_if<int32_t>(v) : nullptr;
    return i ? *i : fallback;
}

float Store::GetFloat(std::string_view key, float fallback) const {
    const StoreValue* v = Find(key);
    const float* f = v ? std::get_if<float>(v) : nullptr;
    return f ? *f : fallback;
}

std::string Store::GetString(std::string_view key, std::string_view fallback) const {
    const StoreValue* v = Find(key);
    const std::string* s = v ? std::get_if<std::string>(v) : nullptr;
    return s ? *s : std::string(fallback);
}

bool Store::HasKey(std::string_view key) const { return Find(key) != nullptr; }

bool Store::DeleteKey(std::string_view key) {
    // A held write does not show in the table. If a=1 is waiting and the deletion were skipped
    // because Find sees no a, the retry would later bring a back.
    const bool held = std::any_of(held_.begin(), held_.end(), [&](const Op& h) { return h.all || h.key == key; });
    if (!held && !Find(key)) return true;
    return Write({std::string(key), std::nullopt});
}

bool Store::DeleteAll() { return Write({std::string(), std::nullopt, true}); }

std::vector<StoreEntry> Store::Entries() const {
    std::vector<StoreEntry> out;
    out.reserve(table_.size());
    for (const Slot& s : table_) out.push_back({std::string(KeyOf(s)), s.value});
    return out;
}

// Goes around Persist, the observer and held_, since the value is already in storage.
void Store::LoadIntoMirror(std::string key, StoreValue value) { Put(key, std::move(value)); }

std::string EncodeStoreValue(const StoreValue& value) {
    std::string out;
    EncodeStoreValue(value, out);
    return out;
}

void EncodeStoreValue(const StoreValue& value, std::string& out) {
    char buf[64];
    if (const int32_t* i = std::get_if<int32_t>(&value)) {
        std::snprintf(buf, sizeof buf, "i:%d", static_cast<int>(*i));
        out.assign(buf);
    } else if (const float* f = std::get_if<float>(&value)) {
        // %a is exact, so the float survives the round trip bit for bit.
        std::snprintf(buf, sizeof buf, "f:%a", static_cast<double>(*f));
        out.assign(buf);
    } else {
        // The text follows unescaped. Decoding looks for a colon only at index 1, so "s:a:b" comes
        // back as "a:b".
        out.assign("s:").append(std::get<std::string>(value));
    }
}

std::optional<StoreValue> DecodeStoreValue(std::string_view text) {
    if (text.size() < 2 || text[1] != ':') return std::nullopt;
    std::string body(text.substr(2));
    switch (text[0]) {
        case 's': return StoreValue(std::move(body));
        case 'i': {
            // Without this, "i:" would decode as 0, because strtoll on empty text returns 0 and
            // leaves end at the terminator.
            if (body.empty()) return std::nullopt;
            char* end = nullptr;
            errno = 0;
            long long v = std::strtoll(body.c_str(), &end, 10);
            // Turns down trailing characters ("42x") and numbers outside 32 bits: 2147483648 fits
            // a long long but is one above INT32_MAX. errno catches what even a long long cannot
            // hold.
            if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return std::nullopt;
            return StoreValue(static_cast<int32_t>(v));
        }
        case 'f': {
            if (body.empty()) return std::nullopt;
            char* end = nullptr;
            // strtod also reads the hexadecimal form that %a writes, so "f:0x1p-1" gives 0.5.
            double v = std::strtod(body.c_str(), &end);
            if (*end != '\0') return std::nullopt;
            return StoreValue(static_cast<float>(v));
        }
        default: return std::nullopt;
    }
}

namespace {
std::optional<std::string> Env(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}
}  // namespace

std::optional<std::string> ResolveSaveDir(const std::optional<std::string>& cliDir) {
    if (cliDir && !cliDir->empty()) return cliDir;
    if (auto dir = Env("PADDOCK_SAVE_DIR")) return dir;
    // XDG says a relative value is invalid and to be ignored.
    if (auto xdg = Env("XDG_DATA_HOME"); xdg && (*xdg)[0] == '/') return *xdg + "/paddock";
    if (auto home = Env("HOME")) return *home + "/.local/share/paddock";
    return std::nullopt;
}

bool EnsureSaveDir(const std::string& dir, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    if (dir.empty()) return fail("no save directory given");
    // Walk down the path so missing parents get 0700 as well.
    for (size_t pos = 1; pos <= dir.size(); ++pos) {
        if (pos != dir.size() && dir[pos] != '/') continue;
        std::string part = dir.substr(0, pos);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return fail("cannot create " + part + ": " + std::strerror(errno));
    }
    // mkdir gives EEXIST for a plain file too, so the last part is checked to be a directory. stat
    // follows links, so a link to a directory is accepted.
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return fail("cannot reach " + dir + ": " + std::strerror(errno));
    if (!S_ISDIR(st.st_mode)) return fail(dir + " is not a directory");
    return true;
}

std::string DamagedPath(const std::string& path) {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
    auto taken = [](const std::string& p) {
        struct stat st {};
        // lstat also finds a link whose target is gone, so that name counts as taken. The
        // companion names are checked so the database file and its side files can share one new
        // name.
        return ::lstat(p.c_str(), &st) == 0 || ::lstat((p + "-wal").c_str(), &st) == 0 ||
               ::lstat((p + "-shm").c_str(), &st) == 0;
    };
    std::string base = path + ".damaged-" + stamp;
    std::string target = base;
    // Tries the plain stamped name first, then -2, -3 and so on, which keeps apart files damaged
    // within the same second.
    for (int n = 2; taken(target); ++n) target = base + "-" + std::to_string(n);
    return target;
}

std::optional<std::string> SaveDirFromArgs(int argc, const char* const* argv) {
    std::optional<std::string> found;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        // Steps over the directory so it is not read as an option itself. A closing --save with
        // nothing after it is ignored, and when the option is repeated the last one wins.
        if (a == "--save" && i + 1 < argc) found = argv[++i];
        else if (a.starts_with("--save=")) found = std::string(a.substr(7));
    }
    return found;
}

}  // namespace pd
