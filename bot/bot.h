// Autoplay: a bot that plays the park through the same joystick a player
// uses. It sees the game only through a Snapshot that a front end fills in
// every frame, and answers with a Command (stick values and taps). Plain C++
// and glm: nothing of the game or the runtime is reachable from here.
//
// What to do next is a small list of goals. Every frame each goal says how
// much it wants to act (0: not at all); the keenest acts. Later goals (pads,
// machines) are added with AddGoal.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

namespace pd::bot {

struct TruckView {
    bool present = false;
    glm::vec3 position{0.f};
    float heading = 0.f;  // degrees about +Y; 0 faces +Z, 90 faces +X
    int load = 0;
    int capacity = 0;
    std::vector<std::string> carried;  // kind names, in the order loaded
    int health = 0;
};

struct DinoView {
    glm::vec3 position{0.f};
    std::string kind;        // e.g. "Trex_Dino"
    bool enemy = false;      // chases and bites the truck
    bool catchable = false;  // holds an item a catch would take
    uint64_t id = 0;         // the same dinosaur from frame to frame; 0: not known
    float reach = 0.f;       // a catch starts when the truck comes this close; 0: not known
    bool ringUp = false;     // its catch ring is showing: a catch is running
};

struct PenView {
    glm::vec3 dropZone{0.f};  // where to stand to unload
    std::string kind;         // the pen's own kind; "None" or empty: any it has a free slot for
    int count = 0;
    int capacity = 0;
    std::vector<std::string> accepts;  // kinds a free slot can still show
};

// A pad that still sells something.
struct PadView {
    glm::vec3 zone{0.f};  // where to stand to pay
    int price = 0;        // still to pay
    bool pen = false;     // it unlocks a pen
    std::string kind;     // what it sells: a BuildingType name, or "Player" for the truck pad
};

// What the first play's tutorial asks for now: the guidance arrow's target.
struct GuideView {
    bool present = false;
    glm::vec3 target{0.f};
    std::string action;  // "unlock" (stand on the pad there), "pick" or "drop" (drive into the point)
    std::string item;    // the kind a pick or drop step waits for
};

// A pile of a machine: the items it holds and its capacity (an input pile
// takes items up to capacity + 2).
struct PileView {
    std::string kind;
    int count = 0;
    int max = 0;
};

// A machine at work, or a pick-up point (a machine with no inputs that
// regrows its pile on its own).
struct MachineView {
    glm::vec3 dropZone{0.f};  // where to stand to give it items
    glm::vec3 pickZone{0.f};  // where to stand to take its products
    std::vector<PileView> inputs;
    PileView product;
    bool supply = false;  // a pick-up point: no pad sells it
};

// A hanger in play, where products are hung up for its customers.
struct HangerView {
    glm::vec3 dropZone{0.f};  // where to stand to hang products up
    std::string kind;         // what it sells
    int room = 0;             // free places on its rack
    int owed = 0;             // items its customers still wait for
};

struct Snapshot {
    double time = 0;  // game seconds since the scene started
    TruckView truck;
    std::vector<DinoView> dinos;
    std::vector<PenView> pens;
    std::vector<PadView> pads;
    std::vector<PadView> staffPads;      // staff pads still selling; kind: the keeper's line of work
    std::vector<glm::vec3> coins;        // coins lying out, free to pick up
    std::vector<glm::vec3> unloadZones;  // where to stand to sell any cargo for coins
    std::vector<MachineView> machines;   // those in play
    std::vector<HangerView> hangers;
    std::map<std::string, std::string> hud;  // HUD texts by name ("cash": the balance label)
    GuideView guide;
    // The way a player reads the layout: the next corner on a walkable way
    // from one point to another (through fence gaps). None: drive straight.
    std::function<glm::vec3(glm::vec3 from, glm::vec3 to)> route;
};

struct Command {
    glm::vec2 stick{0.f};         // joystick: x right (+X), y up (+Z); inside the unit disc
    std::vector<glm::vec2> taps;  // normalised screen points, origin top-left
};

// The digits of a label ("1,250" -> 1250); none when it has no digit.
std::optional<long long> LabelNumber(const std::string& text);
// The balance the HUD shows; none when the HUD has no readable cash label.
std::optional<long long> HudCash(const Snapshot& s);

// What the bot keeps between frames; goals share it.
struct Memory {
    double lastProgress = 0;  // game time the truck last moved well
    glm::vec3 lastPosition{0.f};
    double detourUntil = -1;  // driving sideways around something until then
    float detourSign = 1.f;
    std::string lastGoal;
    double goalSince = 0;
    // Pens that did not take a kind lately: pen index -> until when.
    std::map<size_t, double> penRefused;
    std::optional<glm::vec3> catchTarget;  // the dinosaur being caught, where it was last
    uint64_t catchTargetId = 0;
    int loadAtPen = -1;
    // Catching: a catch starts only on coming into a dinosaur's reach while
    // no other catch holds the lasso. Inside its reach with no ring showing
    // (since insideSince), the truck backs off out of the reach and comes in
    // again (until backOffUntil).
    double insideSince = -1;
    double backOffUntil = -1;
    int backOffs = 0;                        // for the current target, since the last catch
    std::map<uint64_t, double> dinoIgnored;  // dinosaur id -> until when it is left alone
    int lastLoad = 0;
    double loadChangedAt = 0;  // when the load last changed
    double atPenSince = -1;
    unsigned step = 0;
};

class Goal {
public:
    virtual ~Goal() = default;
    virtual const char* name() const = 0;
    // How much it wants to act now; 0 or less: not at all.
    virtual float Want(const Snapshot& s, const Memory& m) const = 0;
    virtual Command Act(const Snapshot& s, Memory& m) = 0;
};

// Drives straight at `to` (full speed until `slowWithin`, then slower; zero
// within `stopWithin`), stepping sideways for a moment when it makes no headway.
glm::vec2 Steer(const Snapshot& s, Memory& m, glm::vec3 to, float stopWithin, float slowWithin = 3.f);

// Drives onto a pad's zone and stands there while it sells.
Command StandOnPad(const Snapshot& s, Memory& m, glm::vec3 zone);

// Buys a keeper whenever the cash covers a staff pad's whole price (goal_staff.cpp).
std::unique_ptr<Goal> MakeStaffGoal();

// Index of the pen that should take `kind`, if one has room.
std::optional<size_t> PenFor(const Snapshot& s, const Memory& m, const std::string& kind);

// Does what the tutorial's step asks while the cash allows (goal_tutorial.cpp).
std::unique_ptr<Goal> FollowTutorialGoal();
// Feeds the machines, fetches their raw items and takes their products
// (bot/goal_machines.cpp).
std::unique_ptr<Goal> MakeMachineGoal();
// Carried products to the hangers that sell them (bot/goal_hangers.cpp).
std::unique_ptr<Goal> MakeServeHangers();
// Hanger pads, once a finished product has nowhere to go (bot/goal_hangers.cpp).
std::unique_ptr<Goal> MakeBuyHangers();

class Bot {
public:
    // The standard goals: flee, deliver, hangers, sell, buy, coins, catch, roam.
    Bot();
    Command Step(const Snapshot& s);
    void AddGoal(std::unique_ptr<Goal> g) { goals_.push_back(std::move(g)); }
    const std::string& currentGoal() const { return memory_.lastGoal; }
    const Memory& memory() const { return memory_; }

private:
    std::vector<std::unique_ptr<Goal>> goals_;
    Memory memory_;
};

}  // namespace pd::bot
