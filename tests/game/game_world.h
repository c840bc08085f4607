// The world a game test runs in: the app's store and services in memory and a
// runtime on the repository's content. Fixtures derive from it and build
// their own scene on top.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/app.h"
#include "platform/runtime.h"
#include "platform/services.h"
#include "platform/store.h"

namespace pd::testing {

class GameWorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        UseApp();
        OpenRuntime();
    }
    void TearDown() override {
        rt.reset();
        SetApp(nullptr);
    }
    // The in-memory store and services behind App(); `clock` stamps design events.
    void UseApp(GameClock clock = [] { return 0.0; }) {
        services = MakeMemoryServices(std::move(clock));
        app.store = &store;
        app.services = &services;
        SetApp(&app);
    }
    // A fresh runtime (a new app run on the same store), seed 1.
    void OpenRuntime(const std::string& root = PADDOCK_SOURCE_DIR) {
        rt.reset();
        rt = std::make_unique<Runtime>(RuntimeOptions{root, 1});
    }
    // Services answer on the frame after a request, as in the game.
    void PumpServicesEveryFrame() {
        rt->AddFrameHook([this] { services.Pump(); });
    }
    // The layer names of build.json, for templates that name their layer.
    void LoadLayers() {
        std::string err;
        ASSERT_TRUE(rt->content().LoadBuild(&err)) << err;
    }

    MemoryStore store;
    Services services;
    AppServices app;
    std::unique_ptr<Runtime> rt;
};

}  // namespace pd::testing
