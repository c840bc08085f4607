// Following the first play's tutorial: while a step is shown, the bot does
// what it asks. An unlock step sends it onto the pad the arrow points at once
// the cash covers the price (before any other purchase); a pick step into the
// point the arrow points at while there is room and something to take there
// (or soon will be); a drop step there while it carries the kind asked for.
// Everything else goes on as usual meanwhile, so the cash for the next pad is
// earned and a machine with nothing to give is fed by the machine goal.
#include <algorithm>
#include <optional>
#include <string>

#include <glm/geometric.hpp>

#include "bot/bot.h"

namespace pd::bot {

namespace {

float Flat(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

class FollowTutorial final : public Goal {
public:
    const char* name() const override { return "tutorial"; }
    float Want(const Snapshot& s, const Memory&) const override {
        if (!s.truck.present || !s.guide.present) return 0;
        if (s.guide.action == "unlock") return Pad(s) ? 74 : 0;  // above any other purchase
        // Above selling the load, below feeding a machine what it takes.
        if (s.guide.action == "pick") return s.truck.load < s.truck.capacity && Coming(s) ? 66 : 0;
        if (s.guide.action == "drop") return Carries(s, s.guide.item) ? 66 : 0;
        return 0;
    }
    Command Act(const Snapshot& s, Memory& m) override {
        Command c;
        const PadView* pad = s.guide.action == "unlock" ? Pad(s) : nullptr;
        const glm::vec3 to = pad ? pad->zone : s.guide.target;
        if (Flat(to, s.truck.position) > 0.6f) c.stick = Steer(s, m, to, 0.3f, 2.f);
        else m.lastProgress = s.time;  // paying or loading: standing still is the point
        return c;
    }

private:
    // The pad the arrow points at, when the cash covers what it still asks.
    static const PadView* Pad(const Snapshot& s) {
        const std::optional<long long> cash = HudCash(s);
        if (!cash) return nullptr;
        for (const PadView& p : s.pads)
            if (Flat(p.zone, s.guide.target) < 2.f && p.price > 0 && p.price <= *cash) return &p;
        return nullptr;
    }
    static bool Carries(const Snapshot& s, const std::string& kind) {
        return std::find(s.truck.carried.begin(), s.truck.carried.end(), kind) != s.truck.carried.end();
    }
    // Whether waiting at the point gets the item: a pick-up point regrows its
    // pile, a machine makes products only while every input has something.
    static bool Coming(const Snapshot& s) {
        for (const MachineView& mv : s.machines) {
            if (Flat(mv.pickZone, s.guide.target) > 2.f) continue;
            if (mv.supply || mv.product.count > 0) return true;
            return std::all_of(mv.inputs.begin(), mv.inputs.end(), [](const PileView& p) { return p.count > 0; });
        }
        return true;  // not a machine's: go and see
    }
};

}  // namespace

std::unique_ptr<Goal> FollowTutorialGoal() { return std::make_unique<FollowTutorial>(); }

}  // namespace pd::bot
