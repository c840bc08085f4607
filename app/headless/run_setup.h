// What the front ends that run the game from a command line (sim, play in a
// window or headless) set up alike: where the repository is, level paths
// relative to it, and the store, services and settings a run keeps its
// progress in.
#pragma once
#include <memory>
#include <string>

#include "app/headless/script.h"
#include "platform/services.h"
#include "platform/settings.h"
#include "platform/store.h"

namespace pd {
class Runtime;
}

namespace pd::app {

// PADDOCK_ROOT, else the source tree built from, else the current directory.
std::string RepoRoot();

// Scene paths are kept relative to the repository so dumps read the same everywhere.
std::string RelativeToRoot(const std::string& path, const std::string& root);

struct RunStorage {
    std::unique_ptr<Store> store;
    Services services;
    Settings settings;
};

// On disk in `saveDir` when one is given; else, with `playerSave`, in the
// player's save directory, unless the script carries recorded progress (a
// replay never reads or writes a player's save); else in memory, filled with
// the script's recorded progress. 0, or an exit status (1: the store did not
// open; 2: usage) with `error` set.
int OpenRunStorage(const std::string& saveDir, bool playerSave, const InputScript& script, RunStorage& out,
                   std::string* error);

// The store's warning for the player's screen: shown for a few seconds when a
// problem appears (a read-only save, values not being saved) and whenever the
// game is paused, so it is seen without covering play for good.
class StoreNotice {
public:
    // `now`: the front end's own clock, in seconds.
    std::string Text(const Store& store, double now, bool paused);

private:
    bool had_ = false;
    double until_ = 0.0;
};

// The saved progress is part of the state hash, in every front end alike, so
// a recording made in one replays in another.
void HashStore(Runtime& rt, const Store& store);

}  // namespace pd::app
