// The outside services the game talks to (analytics, attribution, the social
// network, usage analytics), behind small interfaces. The backends here never
// leave the machine: "local" writes design events to events.jsonl in the save
// directory, "memory" records them for tests and headless runs. Time is game
// time from the clock given at construction, never the wall clock.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/event_log.h"

namespace pd {

using GameClock = std::function<double()>;  // game time in seconds

class Analytics {
public:
    virtual ~Analytics() = default;
    virtual void Initialize() = 0;
    virtual void DesignEvent(std::string_view name) = 0;
};

class Attribution {
public:
    virtual ~Attribution() = default;
    virtual void Start() = 0;
    virtual bool Started() const = 0;
};

class Social {
public:
    using InitComplete = std::function<void()>;
    using VisibilityChanged = std::function<void(bool visible)>;
    virtual ~Social() = default;
    virtual bool IsInitialized() const = 0;
    // Completion is reported from a later Pump, never from inside Init.
    virtual void Init(InitComplete onInitComplete, VisibilityChanged onVisibilityChanged) = 0;
    virtual void ActivateApp() = 0;
    // The runtime calls this once per frame; pending callbacks run here.
    virtual void Pump() = 0;
};

enum class PerformanceMetrics { None, All };

struct UsageOptions {
    bool crashReporting = false;
    bool logEnabled = false;
    int logLevel = 0;
    bool messaging = false;
    PerformanceMetrics performance = PerformanceMetrics::None;
};

// Configured like the vendor SDK: chain the With* calls, then Build(key).
class UsageAnalytics {
public:
    virtual ~UsageAnalytics() = default;
    UsageAnalytics& WithCrashReporting(bool on);
    UsageAnalytics& WithLogEnabled(bool on);
    UsageAnalytics& WithLogLevel(int level);
    UsageAnalytics& WithMessaging(bool on);
    UsageAnalytics& WithPerformanceMetrics(PerformanceMetrics metrics);
    // Starts with the options so far. An empty key leaves it off. The key is
    // a credential: backends must never log or store it.
    bool Build(std::string_view key);
    bool Started() const { return started_; }
    const UsageOptions& Options() const { return options_; }

protected:
    virtual bool Start(const UsageOptions& options, std::string_view key) = 0;

private:
    UsageOptions options_;
    bool started_ = false;
};

struct Services {
    std::unique_ptr<Analytics> analytics;
    std::unique_ptr<Attribution> attribution;
    std::unique_ptr<Social> social;
    std::unique_ptr<UsageAnalytics> usage;

    // Once per frame.
    void Pump();
    // The design events recorded by the memory backend, in order; always
    // empty for the local one.
    const EventLog& RecordedEvents() const;

private:
    friend Services MakeMemoryServices(GameClock clock);
    const EventLog* recorded_ = nullptr;  // owned by `analytics`
};

Services MakeLocalServices(const std::string& dir, GameClock clock);
Services MakeMemoryServices(GameClock clock);

// The in-process social backends stay initialised for the whole run, across
// scene reloads, like the real SDK. Tests start over with this.
void ResetSocialForTests();

}  // namespace pd
