/*
 * Supplies two sets of backends for the game's outside services: one appends design events to a
 * file as JSON lines, the other keeps them in memory and stays quieter in the log. A factory fills
 * a Services with one object per interface, and callers then use those objects directly. Social
 * start-up takes two steps: Init only stores the callbacks, and the next Pump marks the network
 * initialised and reports completion. That mark is one process-wide flag, so it outlives any
 * single Services; the remaining state sits in the backend objects.
 */
#include "platform/services.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>

#include "platform/log.h"

namespace pd {

UsageAnalytics& UsageAnalytics::WithCrashReporting(bool on) {
    options_.crashReporting = on;
    return *this;
}
UsageAnalytics& UsageAnalytics::WithLogEnabled(bool on) {
    options_.logEnabled = on;
    return *this;
}
UsageAnalytics& UsageAnalytics::WithLogLevel(int level) {
    options_.logLevel = level;
    return *this;
}
UsageAnalytics& UsageAnalytics::WithMessaging(bool on) {
    options_.messaging = on;
    return *this;
}
UsageAnalytics& UsageAnalytics::WithPerformanceMetrics(PerformanceMetrics metrics) {
    options_.performance = metrics;
    return *this;
}
// Once started, a further call returns true without reaching the backend, so options changed after
// that are not passed on. A start that fails leaves started_ false, and the next call tries again
// with the options as they stand then.
bool UsageAnalytics::Build(std::string_view key) {
    if (started_) return true;
    if (key.empty()) {
        log::Info("usage analytics: no key, staying off");
        return false;
    }
    started_ = Start(options_, key);
    return started_;
}

void Services::Pump() {
    if (social) social->Pump();
}

const EventLog& Services::RecordedEvents() const {
    // Static, so the reference handed out stays valid after the call returns.
    static const EventLog none(0, 0);
    return recorded_ ? *recorded_ : none;
}

namespace {

// Calling an empty std::function throws, so a missing clock reads as time 0.
double Now(const GameClock& clock) { return clock ? clock() : 0.0; }

// Appends one JSON line per event. A failing file is reported once; the game
// carries on and later events are tried again (the disk may come back).
class LocalAnalytics final : public Analytics {
public:
    LocalAnalytics(std::string dir, GameClock clock)
        : path_(std::move(dir) + "/events.jsonl"), clock_(std::move(clock)) {}
    ~LocalAnalytics() override {
        if (file_) std::fclose(file_);
    }
    void Initialize() override { Open(); }
    void DesignEvent(std::string_view name) override {
        // Time and name both pass through the JSON writer, so a quote or newline in a name is
        // escaped and the event stays on one line, such as {"t": 12.5, "event": "start"}. Bytes
        // that are not UTF-8 are replaced, because dump throws on them by default.
        std::string line =
            "{\"t\": " + nlohmann::json(Now(clock_)).dump() + ", \"event\": " +
            nlohmann::json(std::string(name)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "}\n";
        if (!Open()) return;
        // Flushed per event so a crash loses nothing already reported.
        if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() || std::fflush(file_) != 0) {
            // errno is read before fclose can change it. Clearing file_ makes the next event open
            // the file again; otherwise Open would see a stream and return true.
            Fail(std::strerror(errno));
            std::fclose(file_);
            file_ = nullptr;
        }
    }

private:
    bool Open() {
        if (file_) return true;
        // Private like the rest of the save directory, whatever the umask; a link
        // in its place is refused, never followed out of the directory.
        int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            Fail(errno == ELOOP ? "it is a symbolic link" : std::strerror(errno));
            return false;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            ::close(fd);
            Fail("not a regular file");
            return false;
        }
        // The mode passed to open applies only to a file it creates. One already there with 0644,
        // say, is tightened to 0600 here.
        if ((st.st_mode & 07777) != 0600) ::fchmod(fd, 0600);
        // On success the stream owns fd and fclose closes it; only when fdopen fails must fd be
        // closed by hand.
        file_ = ::fdopen(fd, "a");
        if (!file_) {
            Fail(std::strerror(errno));
            ::close(fd);
        }
        return file_ != nullptr;
    }
    void Fail(const char* why) {
        if (reported_) return;
        // Stays set for the life of the object, so even a failure after a good spell adds no
        // second line.
        reported_ = true;
        log::Error("analytics: cannot write " + path_ + " (" + why + "); events are not being kept");
    }
    std::string path_;
    GameClock clock_;
    std::FILE* file_ = nullptr;
    bool reported_ = false;
};

class MemoryAnalytics final : public Analytics {
public:
    void Initialize() override {}
    void DesignEvent(std::string_view name) override { events.push_back(name); }
    EventLog events;
};

class InProcessAttribution final : public Attribution {
public:
    explicit InProcessAttribution(bool quiet) : quiet_(quiet) {}
    void Start() override {
        if (!started_ && !quiet_) log::Info("attribution: started (local)");
        started_ = true;
    }
    bool Started() const override { return started_; }

private:
    bool quiet_;
    bool started_ = false;
};

// App-lifetime: a scene reload builds new services but the SDK stays up.
bool g_socialInitialized = false;

class InProcessSocial final : public Social {
public:
    explicit InProcessSocial(bool quiet) : quiet_(quiet) {}
    bool IsInitialized() const override { return g_socialInitialized; }
    // A second Init before the next Pump replaces both callbacks, and only the later completion
    // runs.
    void Init(InitComplete onInitComplete, VisibilityChanged onVisibilityChanged) override {
        pending_ = true;
        onInitComplete_ = std::move(onInitComplete);
        onVisibilityChanged_ = std::move(onVisibilityChanged);
    }
    void ActivateApp() override {
        if (!quiet_) log::Info("social: app activated (local)");
    }
    void Pump() override {
        if (!pending_) return;
        // Cleared before the callback runs, so an Init made inside it stays pending and completes
        // in the next Pump.
        pending_ = false;
        // Set ahead of the callback, which therefore already sees IsInitialized return true.
        g_socialInitialized = true;
        // Moved out first: the callback may call Init again.
        InitComplete done = std::move(onInitComplete_);
        // A moved-from std::function is in an unspecified state, so it is emptied explicitly.
        onInitComplete_ = nullptr;
        if (done) done();
    }

private:
    bool quiet_;
    bool pending_ = false;
    InitComplete onInitComplete_;
    VisibilityChanged onVisibilityChanged_;  // the local network is never shown, so never called
};

class InProcessUsage final : public UsageAnalytics {
public:
    explicit InProcessUsage(bool quiet) : quiet_(quiet) {}

protected:
    // The key parameter has no name, so this backend cannot log or store it.
    bool Start(const UsageOptions&, std::string_view) override {
        if (!quiet_) log::Info("usage analytics: started (local)");
        return true;
    }

private:
    bool quiet_;
};

}  // namespace

// Clears only the shared flag; an Init still pending in a live object sets it again at that
// object's next Pump.
void ResetSocialForTests() { g_socialInitialized = false; }

Services MakeLocalServices(const std::string& dir, GameClock clock) {
    Services s;
    s.analytics = std::make_unique<LocalAnalytics>(dir, std::move(clock));
    s.attribution = std::make_unique<InProcessAttribution>(false);
    s.social = std::make_unique<InProcessSocial>(false);
    s.usage = std::make_unique<InProcessUsage>(false);
    return s;
}

Services MakeMemoryServices(GameClock) {
    Services s;
    auto analytics = std::make_unique<MemoryAnalytics>();
    // Taken before the move below. Moving a unique_ptr leaves the object where it is, so the
    // pointer also survives moving the Services, but it dangles once analytics is replaced or
    // reset.
    s.recorded_ = &analytics->events;
    s.analytics = std::move(analytics);
    s.attribution = std::make_unique<InProcessAttribution>(true);
    s.social = std::make_unique<InProcessSocial>(true);
    s.usage = std::make_unique<InProcessUsage>(true);
    return s;
}

}  // namespace pd
