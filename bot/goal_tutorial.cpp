// Following the first play's tutorial: while a step is shown, the bot does
// what it asks. An unlock step sends it onto the pad the arrow points at once
// the cash covers the price (before any other purchase); a pick or drop step
// into the point the arrow points at. Everything else goes on as usual
// meanwhile, so the cash for the next pad is earned.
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
        if (s.guide.action == "pick") return s.truck.load < s.truck.capacity ? 60 : 0;
        if (s.guide.action == "drop") return s.truck.load > 0 ? 60 : 0;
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
        auto it = s.hud.find("cash");
        if (it == s.hud.end()) return nullptr;
        const std::optional<long long> cash = LabelNumber(it->second);
        if (!cash) return nullptr;
        for (const PadView& p : s.pads)
            if (Flat(p.zone, s.guide.target) < 2.f && p.price > 0 && p.price <= *cash) return &p;
        return nullptr;
    }
};

}  // namespace

std::unique_ptr<Goal> FollowTutorialGoal() { return std::make_unique<FollowTutorial>(); }

}  // namespace pd::bot
