// The walker customers and keepers share, the customer pool, hangers and the
// customers' visits.
#include <gtest/gtest.h>

#include <string>

#include "customers/ai_controller.h"
#include "platform/animator.h"
#include "platform/navigation_components.h"
#include "platform/runtime.h"
#include "tests/game/game_world.h"

namespace pd {
namespace {

class WalkerTest : public testing::GameWorldTest {
protected:
    void SetUp() override {
        GameWorldTest::SetUp();
        rt->CreateObject("Ground")->AddComponent<NavGround>()->size = {60, 60};
        rt->EnsureSystem<NavigationSystem>().Rebuild();
    }
    AIController* Walker(glm::vec3 at = {0, 0, 0}) {
        GameObject* o = rt->CreateObject("Walker");
        o->SetPosition(at);
        auto* ai = o->AddComponent<AIController>();
        ai->agent = o->AddComponent<NavMeshAgent>();
        ai->agent->SetEnabled(false);  // its start switches it on
        ai->anim = o->AddComponent<Animator>();
        std::string err;
        ai->anim->controller = static_cast<AnimatorController*>(rt->content().GetAsset("PersonWalk", &err));
        EXPECT_TRUE(ai->anim->controller) << err;
        ai->OnAIReachedDestination.AddListener([this] { ++arrivals; });
        rt->Frame();
        return ai;
    }
    GameObject* Point(glm::vec3 at) {
        GameObject* p = rt->CreateObject("Point");
        p->SetPosition(at);
        return p;
    }
    int arrivals = 0;
};

TEST_F(WalkerTest, ReportsArrivalOncePerTargetWithinTwoUnits) {
    AIController* ai = Walker();
    EXPECT_TRUE(ai->agent->enabled());
    GameObject* far = Point({10, 0, 0});
    ai->SetTarget(far);
    rt->Frames(10);
    EXPECT_EQ(arrivals, 0);
    EXPECT_TRUE(ai->IsMoving());
    EXPECT_GT(ai->anim->GetFloat("Velocity"), 1.f);
    for (int f = 0; f < 600 && arrivals == 0; ++f) rt->Frame();
    ASSERT_EQ(arrivals, 1);
    EXPECT_TRUE(ai->HasReached());
    EXPECT_GE(glm::distance(ai->gameObject()->position(), far->position()), 1.5f) << "reported before the end";
    rt->Frames(300);
    EXPECT_EQ(arrivals, 1) << "once per target";
    EXPECT_FALSE(ai->IsMoving());
    EXPECT_EQ(ai->anim->GetFloat("Velocity"), 0.f);

    // A spot 1.9 units away: arrival in the next frame, while the agent still walks.
    ai->SetTarget(Point(ai->gameObject()->position() + glm::vec3(0, 0, 1.9f)));
    EXPECT_FALSE(ai->HasReached());
    rt->Frame();
    EXPECT_EQ(arrivals, 2);
    rt->Frame();
    EXPECT_TRUE(ai->IsMoving());
}

TEST_F(WalkerTest, WalksToWhereTheTargetStoodAndReportsOnRequest) {
    AIController* ai = Walker();
    GameObject* p = Point({8, 0, 0});
    ai->SetTarget(p);
    p->SetPosition({-8, 0, 0});
    EXPECT_EQ(ai->agent->destination().x, 8.f);
    ai->ReachedDestination();  // far from it: still raised
    EXPECT_EQ(arrivals, 1);
    ai->TeleportToPos({3, 0, 3});
    EXPECT_EQ(ai->gameObject()->position(), glm::vec3(3, 0, 3));
}

TEST_F(WalkerTest, WithoutATargetItStandsAndReportsNothing) {
    AIController* ai = Walker({1, 0, 0});
    ai->gameObject()->GetComponent<NavMeshAgent>()->SetDestination({0, 0, 0});
    rt->Frames(30);
    EXPECT_EQ(arrivals, 0);
    EXPECT_FALSE(ai->HasReached());
}

}  // namespace
}  // namespace pd
