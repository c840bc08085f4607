// A zone's list of visitors' routines with many visitors at once: each keeps
// its own routine, in whatever order they come and go.
#include <gtest/gtest.h>

#include <vector>

#include "core/visitor_routine_map.h"
#include "core/trigger_zone.h"
#include "platform/routine.h"
#include "tests/game/game_world.h"

namespace pd {

namespace {

Routine Serve() {
    for (;;) co_await NextFrame();
}

class VisitorRoutinesTest : public testing::GameWorldTest {};

TEST_F(VisitorRoutinesTest, EachVisitorKeepsItsOwnRoutineWhateverTheOrder) {
    auto* zone = rt->CreateObject("Zone")->AddComponent<PopupDetailShower>();
    VisitorRoutineMap map;
    // More visitors than the list has room for up front, and made in an order
    // unlike the one they are stored in.
    constexpr int kVisitors = int(VisitorRoutineMap::kReserved) * 2 + 3;
    std::vector<GameObject*> visitors;
    for (int i = 0; i < kVisitors; ++i) visitors.push_back(rt->CreateObject("Visitor"));
    std::vector<RoutineHandle> handles(kVisitors);
    for (int k = 0; k < kVisitors; ++k) {
        const int i = (k * 7) % kVisitors;
        handles[i] = zone->StartCoroutine(Serve());
        map.Replace(visitors[i], handles[i]);
    }
    ASSERT_EQ(map.size(), size_t(kVisitors));
    for (int i = 0; i < kVisitors; ++i) EXPECT_EQ(map.Find(visitors[i]), handles[i]) << i;

    // Leaving in yet another order stops only the one who left.
    for (int k = 0; k < kVisitors; ++k) {
        const int i = (k * 5 + 2) % kVisitors;
        ASSERT_TRUE(map.StopAndRemove(visitors[i])) << i;
        EXPECT_FALSE(handles[i].IsRunning()) << i;
        EXPECT_FALSE(map.Contains(visitors[i])) << i;
        EXPECT_FALSE(map.StopAndRemove(visitors[i])) << i;
        for (int j = 0; j < kVisitors; ++j)
            if (map.Contains(visitors[j])) EXPECT_TRUE(map.Find(visitors[j]).IsRunning()) << j;
    }
    EXPECT_EQ(map.size(), 0u);
    EXPECT_EQ(map.Find(visitors[0]), RoutineHandle{});
}

TEST_F(VisitorRoutinesTest, ACopyStartsEmptyAndStopsNothingOfTheOriginal) {
    auto* zone = rt->CreateObject("Zone")->AddComponent<PopupDetailShower>();
    GameObject* visitor = rt->CreateObject("Visitor");
    VisitorRoutineMap map;
    const RoutineHandle h = zone->StartCoroutine(Serve());
    map.Replace(visitor, h);
    VisitorRoutineMap copy(map);
    EXPECT_EQ(copy.size(), 0u);
    EXPECT_FALSE(copy.StopAndRemove(visitor));
    EXPECT_TRUE(h.IsRunning());
    EXPECT_EQ(map.Find(visitor), h);
}

}  // namespace
}  // namespace pd
