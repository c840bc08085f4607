// The path follower: waypoint and end events on game time, pauses that end by
// themselves, stopping, loops, and a steady, smooth ride facing its way.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "platform/path_follower.h"
#include "platform/runtime.h"

namespace pd {
namespace {

class PathFollowerTest : public ::testing::Test {
protected:
    void SetUp() override {
        rt = std::make_unique<Runtime>(RuntimeOptions{std::string(PADDOCK_SOURCE_DIR) + "/tests/fixtures/runtime", 1});
        GameObject* o = rt->CreateObject("Mover");
        f = o->AddComponent<PathFollower>();
        f->OnWaypointReached.AddListener([this](int i) { log.push_back({rt->frameCount(), i}); });
        f->OnPathEnd.AddListener([this] { log.push_back({rt->frameCount(), -1}); });
        rt->Frame();  // started
    }
    // A straight line along +X, one waypoint every 10 units: at speed 10 one
    // waypoint a second, 60 frames apart.
    void Line(int n) {
        for (int i = 0; i < n; ++i) f->points.push_back({10.f * float(i), 0.f, 0.f});
        f->speed = 10.f;
    }
    std::unique_ptr<Runtime> rt;
    PathFollower* f = nullptr;
    struct Seen {
        int64_t frame;
        int index;  // -1: the path's end
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> log;
};

TEST_F(PathFollowerTest, WaypointEventsCarryTheirIndexAndTheEndComesOnceAtTheLastPoint) {
    Line(3);
    const int64_t f0 = rt->frameCount();
    f->StartMoving();
    rt->Frames(200);
    const std::vector<Seen> want = {{f0, 0}, {f0 + 60, 1}, {f0 + 120, 2}, {f0 + 120, -1}};
    EXPECT_EQ(log, want);
    EXPECT_NEAR(f->gameObject()->position().x, 20.f, 1e-4f);
    EXPECT_TRUE(f->IsMoving());  // resting at the end until stopped
    EXPECT_NEAR(glm::dot(f->gameObject()->forward(), glm::vec3(1, 0, 0)), 1.f, 1e-4f);
}

TEST_F(PathFollowerTest, PauseHaltsAndResumesByItselfStopEndsAPause) {
    struct Case {
        const char* name;
        float pause;
        bool stopHalfway;  // Stop 0.25 s into the pause
        int64_t endAfter;  // frames from the start to the end event, 0: never
    };
    const Case cases[] = {
        {"pause 0.5 s at waypoint 1", 0.5f, false, 150},
        {"pause 0 s", 0.f, false, 120},
        {"stopped in the pause", 0.5f, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f->points.clear();
        log.clear();
        Line(3);
        const ListenerId id = f->OnWaypointReached.AddListener([&](int i) {
            if (i == 1) f->Pause(c.pause);
        });
        const int64_t f0 = rt->frameCount();
        f->StartMoving();
        rt->Frames(60);
        const glm::vec3 at = f->gameObject()->position();
        EXPECT_NEAR(at.x, 10.f, 1e-4f);  // halted on the waypoint, not past it
        if (c.pause > 0.f) EXPECT_TRUE(f->IsPaused());
        EXPECT_TRUE(f->IsMoving());  // a pause still counts as moving
        if (c.stopHalfway) {
            rt->Frames(15);
            f->Stop();
            EXPECT_FALSE(f->IsMoving());
            EXPECT_FALSE(f->IsPaused());
        }
        rt->Frames(200);
        int64_t end = 0;
        for (const Seen& s : log)
            if (s.index == -1) end = s.frame - f0;
        EXPECT_EQ(end, c.endAfter);
        if (c.stopHalfway) EXPECT_EQ(f->gameObject()->position(), at);
        f->OnWaypointReached.RemoveListener(id);
    }
}

TEST_F(PathFollowerTest, AListenerThatStopsOrRestartsTakesEffectAtOnce) {
    Line(4);
    // Restart on reaching waypoint 2 the first time, stop there the second time.
    int twos = 0;
    f->OnWaypointReached.AddListener([&](int i) {
        if (i != 2) return;
        if (++twos == 1) f->StartMoving();
        else f->Stop();
    });
    f->StartMoving();
    rt->Frames(400);
    EXPECT_EQ(twos, 2);
    EXPECT_FALSE(f->IsMoving());
    EXPECT_NEAR(f->gameObject()->position().x, 20.f, 1e-4f);
    for (const Seen& s : log) EXPECT_NE(s.index, 3);  // never got past the stop
    // The restart put it back on waypoint 0 within the same frame.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log[2].index, 2);
    EXPECT_EQ(log[3].index, 0);
    EXPECT_EQ(log[3].frame, log[2].frame);
}

TEST_F(PathFollowerTest, ACurvedPathPassesEveryWaypointAtASteadySpeed) {
    // An L with a sharp corner and uneven legs, and a waypoint object that
    // moves after the start (the path keeps the positions it started with).
    const std::vector<glm::vec3> corners = {{0, 0, 0}, {6, 0, 0}, {6, 0, 12}, {-4, 2, 12}};
    for (size_t i = 0; i < corners.size(); ++i) {
        GameObject* w = rt->CreateObject("W" + std::to_string(i));
        w->SetPosition(corners[i]);
        f->waypoints.push_back(w);
    }
    f->points = {{100, 0, 0}, {200, 0, 0}};  // objects win over points
    f->speed = 4.f;
    std::vector<glm::vec3> at;
    f->OnWaypointReached.AddListener([&](int) { at.push_back(f->gameObject()->position()); });
    f->StartMoving();
    f->waypoints[3]->SetPosition({50, 0, 50});
    std::vector<float> steps;
    glm::vec3 prev = f->gameObject()->position();
    while (at.size() < corners.size() && steps.size() < 2000) {
        rt->Frame();
        const glm::vec3 p = f->gameObject()->position();
        steps.push_back(glm::length(p - prev));
        if (steps.back() > 1e-4f) {
            // Facing the way it goes (on the flat).
            glm::vec3 d = p - prev, fw = f->gameObject()->forward();
            d.y = fw.y = 0.f;
            if (glm::length(d) > 1e-3f) EXPECT_GT(glm::dot(glm::normalize(d), glm::normalize(fw)), 0.9f);
        }
        prev = p;
    }
    ASSERT_EQ(at.size(), corners.size());
    for (size_t i = 0; i < corners.size(); ++i) EXPECT_NEAR(glm::length(at[i] - corners[i]), 0.f, 1e-3f) << i;
    // 4 units a second is 1/15 a frame; the frames that hit a waypoint may be short.
    int off = 0;
    for (size_t i = 0; i + 1 < steps.size(); ++i) off += std::abs(steps[i] - 4.f / 60.f) > 0.1f * 4.f / 60.f;
    EXPECT_LE(off, int(corners.size()));
    EXPECT_NEAR(f->Distance(), f->Length(), 1e-3f);
    EXPECT_EQ(f->WaypointCount(), 4);
}

TEST_F(PathFollowerTest, ALoopRunsOnWithAnEndEventEachLap) {
    f->points = {{0, 0, 0}, {10, 0, 0}, {10, 0, 10}, {0, 0, 10}};
    f->loop = true;
    f->speed = 20.f;
    f->StartMoving();
    const float lap = f->Length();
    ASSERT_GT(lap, 38.f);  // at least the square's 40, rounded at the corners
    rt->Frames(int(3.5f * lap / 20.f * 60.f));
    int ends = 0, zeros = 0;
    for (const Seen& s : log) {
        ends += s.index == -1;
        zeros += s.index == 0;
    }
    EXPECT_EQ(ends, 3);
    EXPECT_EQ(zeros, 4);  // the start and each new lap
    EXPECT_TRUE(f->IsMoving());
}

TEST_F(PathFollowerTest, NoPathNoMovement) {
    struct Case {
        std::vector<glm::vec3> points;
        bool deadObject;
    };
    const Case cases[] = {{{}, false}, {{{3, 0, 0}}, false}, {{}, true}};
    for (const Case& c : cases) {
        f->points = c.points;
        f->waypoints.clear();
        if (c.deadObject) {
            GameObject* gone = rt->CreateObject("Gone");
            f->waypoints = {gone, rt->CreateObject("Kept")};
            rt->Destroy(gone);
            rt->Frame();
        }
        log.clear();
        f->gameObject()->SetPosition({1, 2, 3});
        f->StartMoving();
        f->Pause(1.f);
        rt->Frames(30);
        EXPECT_FALSE(f->IsMoving());
        EXPECT_FALSE(f->IsPaused());
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(f->gameObject()->position(), glm::vec3(1, 2, 3));
    }
}

}  // namespace
}  // namespace pd
