// The browser store: one localStorage item per key, synchronous, so a value is
// saved before the setter returns and is there after a reload. Items are named
// "paddock:" + key (or "paddock@DIR:" + key for a directory other than "/", so
// tests and a second save can share one origin) and hold the value in the
// store's text form ("i:42", "f:0x1p-1", "s:text").
//
// C++ strings are bytes and localStorage holds UTF-16 text, so each byte goes
// across as one character (U+0000..U+00FF): any bytes survive, at the cost of
// non-ASCII text looking doubled when read in the browser's tools.
#include <emscripten.h>

#include <string>
#include <vector>

#include "platform/log.h"
#include "platform/store.h"

// clang-format off
EM_JS(int, pd_ls_available, (), {
    try {
        if (typeof localStorage === "undefined" || localStorage === null) return 0;
        var probe = "paddock-probe";
        localStorage.setItem(probe, "1");
        localStorage.removeItem(probe);
        return 1;
    } catch (e) {
        return 0;
    }
});

// Bytes at ptr..ptr+len as a string of one character per byte.
EM_JS(void, pd_ls_define_helpers, (), {
    if (Module.pdLs) return;
    Module.pdLs = {
        str: function(ptr, len) {
            var s = "";
            for (var i = 0; i < len; i += 4096)
                s += String.fromCharCode.apply(null, HEAPU8.subarray(ptr + i, ptr + Math.min(len, i + 4096)));
            return s;
        },
        found: []
    };
});

EM_JS(int, pd_ls_set, (const char* key, int keyLen, const char* value, int valueLen), {
    try {
        localStorage.setItem(Module.pdLs.str(key, keyLen), Module.pdLs.str(value, valueLen));
        return 1;
    } catch (e) {
        return 0;  // quota exceeded, or storage switched off
    }
});

EM_JS(int, pd_ls_remove, (const char* key, int keyLen), {
    try {
        localStorage.removeItem(Module.pdLs.str(key, keyLen));
        return 1;
    } catch (e) {
        return 0;
    }
});

// Collects the items under a prefix (names and values) for the copy calls below.
EM_JS(int, pd_ls_collect, (const char* prefix, int prefixLen), {
    var p = Module.pdLs.str(prefix, prefixLen);
    var found = [];
    try {
        for (var i = 0; i < localStorage.length; i++) {
            var k = localStorage.key(i);
            if (k !== null && k.length >= p.length && k.substring(0, p.length) === p)
                found.push([k, localStorage.getItem(k)]);
        }
    } catch (e) {
        return -1;
    }
    Module.pdLs.found = found;
    return found.length;
});

// Length in bytes of item i's name (which = 0) or value (which = 1); -1 when a
// character does not fit in a byte (written by someone else).
EM_JS(int, pd_ls_found_length, (int i, int which), {
    var s = Module.pdLs.found[i][which];
    if (s === null) return -1;
    for (var j = 0; j < s.length; j++)
        if (s.charCodeAt(j) > 255) return -1;
    return s.length;
});

EM_JS(void, pd_ls_found_copy, (int i, int which, char* out), {
    var s = Module.pdLs.found[i][which];
    for (var j = 0; j < s.length; j++) HEAPU8[out + j] = s.charCodeAt(j);
});

EM_JS(void, pd_ls_found_clear, (), { Module.pdLs.found = []; });
// clang-format on

namespace pd {
namespace {

// The game's own store ("/") is "paddock:"; any other directory is
// "paddock@DIR:" with '%' and ':' in DIR escaped, so no prefix holds another.
std::string Prefix(const std::string& dir) {
    if (dir.empty() || dir == "/") return "paddock:";
    std::string out = "paddock@";
    for (char c : dir) {
        if (c == '%') out += "%25";
        else if (c == ':') out += "%3A";
        else out += c;
    }
    return out + ":";
}

class WebStore final : public Store {
public:
    explicit WebStore(std::string prefix) : prefix_(std::move(prefix)) {
        name_.reserve(prefix_.size() + 256);
        text_.reserve(256);
    }

    // Loads every item under the prefix; false when localStorage cannot be read.
    bool Load() {
        int n = pd_ls_collect(prefix_.data(), static_cast<int>(prefix_.size()));
        if (n < 0) return false;
        std::vector<std::pair<std::string, std::string>> items;
        for (int i = 0; i < n; ++i) {
            std::string parts[2];
            bool ok = true;
            for (int part = 0; part < 2 && ok; ++part) {
                int len = pd_ls_found_length(i, part);
                if (len < 0) {
                    ok = false;
                    break;
                }
                parts[part].resize(static_cast<size_t>(len));
                if (len > 0) pd_ls_found_copy(i, part, parts[part].data());
            }
            if (ok) items.emplace_back(std::move(parts[0]), std::move(parts[1]));
        }
        pd_ls_found_clear();
        for (auto& [name, text] : items) {
            std::optional<StoreValue> v = DecodeStoreValue(text);
            if (!v) {
                // Left in place: a later write of the same key replaces it.
                log::Error("store: ignoring an unreadable value in localStorage");
                continue;
            }
            LoadIntoMirror(name.substr(prefix_.size()), std::move(*v));
        }
        return true;
    }

protected:
    bool Persist(std::string_view key, const StoreValue& value) override {
        // Written into kept buffers: a save in play builds no new text.
        name_.assign(prefix_).append(key);
        EncodeStoreValue(value, text_);
        if (pd_ls_set(name_.data(), static_cast<int>(name_.size()), text_.data(), static_cast<int>(text_.size())))
            return true;
        WriteFailed("store: could not save '" + std::string(key) + "' in localStorage (full, or storage switched off)");
        return false;
    }
    bool PersistDelete(std::string_view key) override {
        std::string name = prefix_ + std::string(key);
        if (pd_ls_remove(name.data(), static_cast<int>(name.size()))) return true;
        WriteFailed("store: could not delete '" + std::string(key) + "' from localStorage");
        return false;
    }
    bool PersistDeleteAll() override {
        int n = pd_ls_collect(prefix_.data(), static_cast<int>(prefix_.size()));
        if (n < 0) {
            WriteFailed("store: could not read localStorage to delete everything");
            return false;
        }
        std::vector<std::string> names;
        for (int i = 0; i < n; ++i) {
            int len = pd_ls_found_length(i, 0);
            if (len < 0) continue;  // not one of ours to begin with
            std::string name(static_cast<size_t>(len), '\0');
            if (len > 0) pd_ls_found_copy(i, 0, name.data());
            names.push_back(std::move(name));
        }
        pd_ls_found_clear();
        for (const auto& name : names)
            if (!pd_ls_remove(name.data(), static_cast<int>(name.size()))) {
                WriteFailed("store: could not delete everything from localStorage");
                return false;
            }
        return true;
    }

private:
    std::string prefix_;
    std::string name_, text_;
};

}  // namespace

StoreOpenResult OpenStore(const std::string& dir) {
    if (!pd_ls_available()) return {nullptr, "localStorage is not available (private mode, or storage switched off)"};
    pd_ls_define_helpers();
    auto store = std::make_unique<WebStore>(Prefix(dir));
    if (!store->Load()) return {nullptr, "localStorage could not be read"};
    return {std::move(store), {}};
}

}  // namespace pd
