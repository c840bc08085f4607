// The autoplay bot's choices on hand-made snapshots (no game needed).
#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include "bot/bot.h"

namespace pd::bot {
namespace {

Snapshot Yard() {
    Snapshot s;
    s.time = 10;
    s.truck.present = true;
    s.truck.capacity = 6;
    PenView raptors;
    raptors.dropZone = {-10, 0, 0};
    raptors.kind = "VelociRapters_Dino";
    raptors.capacity = 6;
    raptors.accepts = {"VelociRapters_Dino"};
    s.pens.push_back(raptors);
    return s;
}

TEST(Bot, CatchesTheNearestDinosaurItsPenTakesAndHoldsStillBesideIt) {
    Snapshot s = Yard();
    s.dinos.push_back({{0, 0, 8}, "VelociRapters_Dino", false, true});
    s.dinos.push_back({{0, 0, 3}, "Trex_Dino", false, true});  // nearer, but no pen takes it
    Bot bot;
    Command c = bot.Step(s);
    EXPECT_EQ(bot.currentGoal(), "catch");
    EXPECT_GT(c.stick.y, 0.9f);  // straight at the raptor, north
    s.truck.position = {0, 0, 7};
    EXPECT_EQ(bot.Step(s).stick, glm::vec2(0.f));
}

TEST(Bot, AFullTruckDeliversToThePenOfItsKindAndCoinsComeNext) {
    Snapshot s = Yard();
    s.truck.load = 6;
    s.truck.carried.assign(6, "VelociRapters_Dino");
    s.dinos.push_back({{0, 0, 8}, "VelociRapters_Dino", false, true});
    Bot bot;
    Command c = bot.Step(s);
    EXPECT_EQ(bot.currentGoal(), "deliver");
    EXPECT_LT(c.stick.x, -0.9f);  // west, to the pen
    s.truck.load = 0;
    s.truck.carried.clear();
    s.coins.push_back({-9, 0, 3});
    bot.Step(s);
    EXPECT_EQ(bot.currentGoal(), "coins");
}

TEST(Bot, InAReachWhereNoCatchStartsItDrivesOutAndComesBackIn) {
    // A catch starts only on coming into the reach while the lasso is free.
    Snapshot s = Yard();
    DinoView raptor{{0, 0, 3}, "VelociRapters_Dino", false, true, 1, 5.f, false};
    s.dinos.push_back(raptor);
    Bot bot;
    EXPECT_GT(bot.Step(s).stick.y, 0.f);    // in, closer
    s.time += 1.0;                          // no ring came up
    EXPECT_LT(bot.Step(s).stick.y, -0.9f);  // out, south
    s.truck.position = {0, 0, -2.5f};       // still within the reach and a margin
    s.time += 0.5;
    EXPECT_LT(bot.Step(s).stick.y, -0.9f);
    s.truck.position = {0, 0, -3.5f};  // out of it: back in
    s.time += 0.5;
    EXPECT_GT(bot.Step(s).stick.y, 0.9f);
}

TEST(Bot, StaysWithARunningCatchAndLeavesOneNoPenTakes) {
    Snapshot s = Yard();
    s.truck.position = {0, 0, 2};
    s.coins.push_back({0, 0, -6});
    s.dinos.push_back({{0, 0, 2.5f}, "VelociRapters_Dino", false, true, 1, 5.f, true});
    Bot bot;
    EXPECT_EQ(bot.Step(s).stick, glm::vec2(0.f));  // not off to the coins
    EXPECT_EQ(bot.currentGoal(), "catch");
    s.dinos[0].kind = "Trex_Dino";  // nobody would take it: out of its reach
    EXPECT_LT(bot.Step(s).stick.y, -0.9f);
}

TEST(Bot, UnloadsWhatItCarriesOnceCatchingGetsNowhere) {
    Snapshot s = Yard();
    s.truck.load = 2;
    s.truck.carried.assign(2, "VelociRapters_Dino");
    s.dinos.push_back({{0, 0, 30}, "VelociRapters_Dino", false, true, 1, 5.f, false});
    Bot bot;
    bot.Step(s);
    EXPECT_EQ(bot.currentGoal(), "catch");
    s.time += 30;
    bot.Step(s);
    EXPECT_EQ(bot.currentGoal(), "deliver");
}

TEST(Bot, SellsAtTheUnloadZoneWhatNoPenHasRoomFor) {
    Snapshot s = Yard();
    s.unloadZones.push_back({20, 0, 0});
    s.truck.load = 2;
    struct Case {
        std::vector<std::string> carried;
        const char* goal;
    } cases[] = {
        {{"Trex_Dino", "Trex_Dino"}, "sell"},              // no pen takes tyrants
        {{"Trex_Dino", "VelociRapters_Dino"}, "deliver"},  // the raptor goes to its pen first
    };
    for (const auto& c : cases) {
        s.truck.carried = c.carried;
        s.truck.load = int(c.carried.size());
        Bot bot;
        Command cmd = bot.Step(s);
        EXPECT_EQ(bot.currentGoal(), c.goal);
        if (std::string(c.goal) == "sell") EXPECT_GT(cmd.stick.x, 0.9f);  // east, to the zone
    }
    s.truck.carried = {"Trex_Dino"};
    s.truck.load = 1;
    s.truck.position = {20, 0, 0};
    Bot bot;
    EXPECT_EQ(bot.Step(s).stick, glm::vec2(0.f));  // stands still while it unloads
    s.unloadZones.clear();
    bot.Step(s);
    EXPECT_NE(bot.currentGoal(), "sell");  // nowhere to sell
}

TEST(Bot, BuysAKeeperItCanAffordOnceThePensAndTheGateAreBought) {
    struct Case {
        const char* cash;
        bool gateForSale;
        const char* goal;
    } cases[] = {
        {"300", false, "staff"},  // the cheaper keeper, whatever the other costs
        {"240", false, "roam"},   // not enough for either
        {"300", true, "roam"},    // the gate comes first (and is not affordable yet)
    };
    for (const Case& c : cases) {
        Snapshot s = Yard();
        s.pens.clear();
        s.hud["cash"] = c.cash;
        s.staffPads.push_back({{-28, 0, -9}, 250, false, "RawMaterial"});
        s.staffPads.push_back({{-28, 0, -14}, 350, false, "Paint"});
        if (c.gateForSale) s.pads.push_back({{28, 0, 6}, 1000, false, "Level"});
        // A machine pad is not for this goal to wait on (the cash does not
        // cover it: one it covers the machine goal buys first).
        s.pads.push_back({{-12, 0, -9}, 500, false, "Paint"});
        Bot bot;
        Command cmd = bot.Step(s);
        EXPECT_EQ(bot.currentGoal(), c.goal) << c.cash;
        if (std::string(c.goal) == "staff") EXPECT_LT(cmd.stick.x, -0.5f);  // west, to the first pad
    }
}

// The machines: feed what the truck carries for them, fetch what a machine
// lacks, take a product another machine has room for, and leave a machine
// alone while the machine that takes its product is still to buy.
TEST(Bot, WorksTheMachinesInTheOrderTheChainNeeds) {
    auto paint = [](int pigment, int paintMade) {
        return MachineView{
            {-14, 0, -12}, {-10, 0, -12}, {{"Pigment_Raw", pigment, 4}}, {"Paint_Product", paintMade, 4}};
    };
    auto dye = [](int paintIn, int cloth) {
        return MachineView{{-23, 0, -12},
                           {-19, 0, -12},
                           {{"Paint_Product", paintIn, 4}, {"Cloth_Raw", cloth, 4}},
                           {"Shirt_Product", 0, 4}};
    };
    const MachineView berries{{-12, 0, -24}, {-8, 0, -24}, {}, {"Pigment_Raw", 6, 6}, true};
    const MachineView tees{{-21, 0, -24}, {-17, 0, -24}, {}, {"Cloth_Raw", 6, 6}, true};
    struct Case {
        const char* what;
        std::vector<std::string> carried;
        std::vector<MachineView> machines;
        bool dyePadForSale;
        glm::vec3 to;  // where it heads; none: another goal
        bool machines_ = true;
    } cases[] = {
        {"feeds the berries it carries",
         {"Pigment_Raw"},
         {paint(0, 0), dye(0, 0), berries, tees},
         false,
         {-14, 0, -12}},
        {"fetches tees for a dye machine that has paint",
         {},
         {paint(6, 0), dye(3, 0), berries, tees},
         false,
         {-17, 0, -24}},
        {"takes paint the dye machine has room for", {}, {paint(6, 2), dye(0, 3), berries, tees}, false, {-10, 0, -12}},
        {"leaves the paint machine while the dye machine is to buy", {}, {paint(0, 3), berries}, true, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Snapshot s = Yard();
        s.pens.clear();
        s.truck.position = {-16, 0, -20};
        s.truck.carried = c.carried;
        s.truck.load = int(c.carried.size());
        s.machines = c.machines;
        s.hud["cash"] = "0";
        if (c.dyePadForSale) s.pads.push_back({{-21, 0, -9}, 400, false, "Cloth"});
        Bot bot;
        const Command cmd = bot.Step(s);
        EXPECT_EQ(bot.currentGoal() == "machines", c.machines_) << bot.currentGoal();
        if (!c.machines_) continue;
        const glm::vec2 want = glm::normalize(glm::vec2(c.to.x - s.truck.position.x, c.to.z - s.truck.position.z));
        EXPECT_GT(glm::dot(glm::normalize(cmd.stick), want), 0.9f) << cmd.stick.x << ", " << cmd.stick.y;
    }
}

TEST(Bot, AFarPileOfCoinsComesBeforeCatchingAFewDoNot) {
    for (const size_t coins : {size_t(3), size_t(10)}) {
        Snapshot s = Yard();
        s.dinos.push_back({{0, 0, 8}, "VelociRapters_Dino", false, true});
        for (size_t i = 0; i < coins; ++i) s.coins.push_back({30.f + 0.3f * float(i), 0, 0});  // 30 away
        Bot bot;
        bot.Step(s);
        EXPECT_EQ(bot.currentGoal(), coins >= 10 ? "coins" : "catch") << coins;
    }
}

TEST(Bot, FleesAnAggressiveDinosaurBeforeAnythingElse) {
    Snapshot s = Yard();
    s.dinos.push_back({{0, 0, 5}, "Trex_Dino", true, false});
    s.coins.push_back({0, 0, 2});
    Bot bot;
    Command c = bot.Step(s);
    EXPECT_EQ(bot.currentGoal(), "flee");
    EXPECT_LT(c.stick.y, -0.9f);  // away, south
}

TEST(Bot, ReadsNumbersFromLabels) {
    EXPECT_EQ(LabelNumber("1,250"), 1250);
    EXPECT_EQ(LabelNumber("$ 40"), 40);
    EXPECT_FALSE(LabelNumber("MAX").has_value());
}

// Shirts on the truck go to a hanger that sells them and has room on its
// rack: the one whose customers wait, else the nearer; none when no rack
// has room or the truck carries none.
TEST(Bot, CarriedProductsGoToTheHangerWhoseCustomersWait) {
    struct Case {
        const char* what;
        int roomA, owedA, roomB, owedB;
        bool shirts;
        float stickX;  // < 0: west to A, > 0: east to B, 0: the goal does not act
    };
    const Case cases[] = {
        {"customers wait at the far one", 3, 0, 3, 2, true, 1.f}, {"nobody waits: the nearer", 3, 0, 3, 0, true, -1.f},
        {"the waited-at one is full", 3, 0, 0, 2, true, -1.f},    {"no rack has room", 0, 1, 0, 1, true, 0.f},
        {"nothing to hang up", 3, 1, 3, 1, false, 0.f},
    };
    for (const Case& c : cases) {
        Snapshot s = Yard();
        s.truck.position = {-2, 0, 0};
        if (c.shirts) {
            s.truck.load = 2;
            s.truck.carried.assign(2, "Shirt_Product");
        }
        s.hangers.push_back({{-8, 0, 0}, "Shirt_Product", c.roomA, c.owedA});
        s.hangers.push_back({{12, 0, 0}, "Shirt_Product", c.roomB, c.owedB});
        Bot bot;
        const Command cmd = bot.Step(s);
        if (c.stickX == 0.f) {
            EXPECT_NE(bot.currentGoal(), "hangers") << c.what;
            continue;
        }
        EXPECT_EQ(bot.currentGoal(), "hangers") << c.what;
        EXPECT_GT(cmd.stick.x * c.stickX, 0.9f) << c.what;
    }
}

TEST(Bot, FollowsAPickOrDropStepOnlyWhenWaitingThereGetsSomewhere) {
    // The arrow at the paint machine's product side: picking there pays only
    // while it has paint or the berries to make it; a drop step needs the kind on the truck.
    struct Case {
        const char* action;
        int product, input;
        std::vector<std::string> carried;
        bool follows;
    };
    const Case cases[] = {
        {"pick", 1, 0, {}, true},
        {"pick", 0, 2, {}, true},
        {"pick", 0, 0, {}, false},
        {"drop", 0, 0, {"Paint_Product"}, true},
        {"drop", 0, 0, {"Cloth_Raw"}, false},
    };
    for (const Case& c : cases) {
        Snapshot s = Yard();
        MachineView paint;
        paint.dropZone = {-14, 0, -12};
        paint.pickZone = {-10, 0, -12};
        paint.inputs = {{"Pigment_Raw", c.input, 4}};
        paint.product = {"Paint_Product", c.product, 4};
        s.machines.push_back(paint);
        s.truck.carried = c.carried;
        s.truck.load = static_cast<int>(c.carried.size());
        s.guide = {true, paint.pickZone, c.action, "Paint_Product"};
        Bot bot;
        bot.Step(s);
        EXPECT_EQ(bot.currentGoal() == "tutorial", c.follows) << c.action << " " << c.product << c.input;
    }
}

TEST(Bot, LeavesAPadThatTakesNothingAndComesBackOntoIt) {
    // The truck pad stops after each step until the truck drives onto it again.
    Snapshot s = Yard();
    s.hud["cash"] = "145";
    s.pads.push_back({{-8, 0, 9}, 60, false, "Player"});
    s.truck.position = {-8, 0, 9};
    Bot bot;
    bool left = false;
    for (int i = 0; i < 60 && !left; ++i) {
        s.time += 0.1;
        left = bot.Step(s).stick != glm::vec2(0.f);
    }
    EXPECT_TRUE(left);
    s.time += 2.0;
    s.truck.position = {-8, 0, 12};
    EXPECT_LT(bot.Step(s).stick.y, 0.f);  // back south onto the pad
    EXPECT_EQ(bot.currentGoal(), "buy");
}

}  // namespace
}  // namespace pd::bot
