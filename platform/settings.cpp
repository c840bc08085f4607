/*
 * Loads and saves the player's settings as one JSON file, falling back to defaults whenever the
 * file cannot be used. Loading makes sure the directory exists, reads and checks the file, and
 * depending on the result creates it, leaves it alone or moves it aside and writes a new one. The
 * usage key from the environment is laid over the result last, after any writing, so it never
 * reaches the file on that path. Saving compares against the same variable to keep that key out as
 * well.
 */
#include "platform/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "platform/log.h"
#include "platform/store.h"

namespace pd {
namespace {

using nlohmann::json;

std::string SettingsPath(const std::string& dir) { return dir + "/settings.json"; }

std::optional<std::string> EnvKey() {
    const char* v = std::getenv("PADDOCK_USAGE_KEY");
    // A variable set to nothing counts as unset, so it cannot blank out the key from the file.
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

enum class ReadResult { Ok, Missing, Unreadable };

bool Writable(const std::string& dir) {
    struct stat st {};
    // The owner's write bit is checked besides access(), because access() grants root write
    // permission whatever the mode says.
    return ::stat(dir.c_str(), &st) == 0 && (st.st_mode & S_IWUSR) && ::access(dir.c_str(), W_OK) == 0;
}

ReadResult ReadFile(const std::string& path, std::string* out, std::string* why) {
    // A link in the save directory is not followed out of it.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    std::FILE* f = fd >= 0 ? ::fdopen(fd, "rb") : nullptr;
    if (!f) {
        // errno still comes from the open or fdopen that failed. Only a missing file counts as
        // Missing, since that result lets LoadSettings create one.
        if (errno == ENOENT) return ReadResult::Missing;
        *why = errno == ELOOP ? "it is a symbolic link" : std::strerror(errno);
        if (fd >= 0) ::close(fd);
        return ReadResult::Unreadable;
    }
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
    // fread returns 0 at the end of the file and on an error alike, and ferror tells them apart. A
    // partly read file must not pass as Ok, or LoadSettings would take it for damaged and move it
    // aside.
    bool failed = std::ferror(f) != 0;
    if (failed) *why = std::strerror(errno);
    std::fclose(f);
    return failed ? ReadResult::Unreadable : ReadResult::Ok;
}

// Parses the file; on damage returns a reason that never quotes the content
// (the content may hold the key).
std::string Parse(const std::string& text, Settings* out) {
    json j = json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (j.is_discarded()) return "not valid JSON";
    if (!j.is_object()) return "not a JSON object";
    // An absent field keeps the value already in out, so a file holding only {"music": false}
    // leaves sound and haptics on. After a wrong type, out may be partly filled, so callers use it
    // only when the returned reason is empty.
    if (auto it = j.find("haptics"); it != j.end()) {
        if (!it->is_boolean()) return "haptics is not true or false";
        out->haptics = it->get<bool>();
    }
    for (auto [name, flag] : {std::pair{"sound", &out->sound}, std::pair{"music", &out->music}}) {
        auto it = j.find(name);
        if (it == j.end()) continue;
        if (!it->is_boolean()) return std::string(name) + " is not true or false";
        *flag = it->get<bool>();
    }
    if (auto it = j.find("usageKey"); it != j.end()) {
        if (!it->is_string()) return "usageKey is not a string";
        out->usageKey = it->get<std::string>();
    }
    return {};
}

bool WriteFile(const std::string& path, const Settings& s) {
    json j = {{"haptics", s.haptics}, {"sound", s.sound}, {"music", s.music}, {"usageKey", s.usageKey}};
    // Text that is not UTF-8 is replaced, as dump would otherwise throw.
    std::string text = j.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    std::string tmp = path + ".tmp";
    // A fresh file of our own: never one left behind with another mode, nor what a link points at.
    ::unlink(tmp.c_str());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    // write may take only part of the text: if 60 of 100 bytes go out, the next round sends the
    // remaining 40 from offset 60. A signal that interrupts it before anything is written just
    // repeats the round.
    for (size_t done = 0; ok && done < text.size();) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<size_t>(n);
    }
    std::string why = ok ? std::string() : std::strerror(errno);
    // close can report a write error that came late, so it counts as a failure too. An earlier
    // failure keeps its own reason.
    if (fd >= 0 && ::close(fd) != 0 && ok) {
        ok = false;
        why = std::strerror(errno);
    }
    // The rename comes only after the whole text is written and closed, so until then the old
    // settings stay in place under the real name.
    if (ok && std::rename(tmp.c_str(), path.c_str()) != 0) {
        ok = false;
        why = std::strerror(errno);
    }
    if (!ok) {
        ::unlink(tmp.c_str());
        log::Error("settings: cannot write " + path + ": " + why);
    }
    return ok;
}

}  // namespace

Settings LoadSettings(const std::string& dir) {
    Settings settings;
    std::string path = SettingsPath(dir);
    std::string error;
    if (!EnsureSaveDir(dir, &error)) {
        log::Error("settings: " + error + "; using defaults");
    } else {
        std::string text, why;
        switch (ReadFile(path, &text, &why)) {
            case ReadResult::Missing:
                // A folder the player made read-only stays as it is (the store says so).
                if (Writable(dir) && WriteFile(path, settings)) log::Info("settings: created " + path);
                break;
            case ReadResult::Unreadable:
                log::Error("settings: cannot read " + path + " (" + why + "); using defaults");
                break;
            case ReadResult::Ok: {
                // Parsed into a separate object, so fields read before the damage was found do not
                // mix with the defaults.
                Settings parsed;
                std::string damage = Parse(text, &parsed);
                if (damage.empty()) {
                    settings = parsed;
                    break;
                }
                std::string aside = DamagedPath(path);
                // If the damaged file cannot be moved, nothing is written, because WriteFile would
                // replace the player's only copy.
                if (std::rename(path.c_str(), aside.c_str()) != 0) {
                    log::Error("settings: " + path + " is damaged (" + damage +
                               ") and cannot be moved aside; using defaults");
                    break;
                }
                WriteFile(path, settings);
                log::Error("settings: " + path + " is damaged (" + damage + "); kept it as " + aside +
                           " and wrote defaults");
                break;
            }
        }
    }
    if (auto key = EnvKey()) settings.usageKey = *key;
    return settings;
}

bool SaveSettings(const std::string& dir, const Settings& settings) {
    Settings out = settings;
    // Only a key equal to the environment's is held back; a different one was set by the caller
    // and is saved as given.
    if (auto key = EnvKey(); key && *key == settings.usageKey) {
        // Keep whatever key the file had; the environment's stays in the environment.
        std::string text, why;
        Settings onDisk;
        // Cleared first, so when the file is missing, unreadable or damaged the saved key is empty
        // and not the environment's.
        out.usageKey.clear();
        if (ReadFile(SettingsPath(dir), &text, &why) == ReadResult::Ok && Parse(text, &onDisk).empty())
            out.usageKey = onDisk.usageKey;
    }
    return WriteFile(SettingsPath(dir), out);
}

}  // namespace pd
