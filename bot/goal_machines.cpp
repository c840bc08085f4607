// The machines: buy their pads once every pen is bought, feed a machine what
// the truck carries for it, fetch raw items from the pick-up points for a
// machine with room, and take products when the truck has room.
#include <algorithm>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include <glm/geometric.hpp>

#include "bot/bot.h"

namespace pd::bot {

namespace {

float Flat(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

int Carried(const Snapshot& s, const std::string& kind) {
    return static_cast<int>(std::count(s.truck.carried.begin(), s.truck.carried.end(), kind));
}

// Items of `kind` the working machines' input piles can still take.
int InputRoom(const std::vector<MachineView>& machines, const std::string& kind) {
    int room = 0;
    for (const MachineView& m : machines)
        for (const PileView& p : m.inputs)
            if (p.kind == kind) room += std::max(0, p.max + 2 - p.count);
    return room;
}

// Whether some machine takes `kind` in.
bool TakenIn(const std::vector<MachineView>& machines, const std::string& kind) {
    for (const MachineView& m : machines)
        for (const PileView& p : m.inputs)
            if (p.kind == kind) return true;
    return false;
}

// How badly the machines miss `kind`: 2 when a machine has every other input
// but none of this one, 1 when it is short of it with the rest there, else 0.
float Shortage(const std::vector<MachineView>& machines, const std::string& kind) {
    float worst = 0;
    for (const MachineView& m : machines) {
        const PileView* mine = nullptr;
        bool othersThere = true;
        for (const PileView& p : m.inputs) {
            if (p.kind == kind) mine = &p;
            else othersThere = othersThere && p.count > 0;
        }
        if (!mine || !othersThere) continue;
        worst = std::max(worst, mine->count == 0 ? 2.f : mine->count < 2 ? 1.f : 0.f);
    }
    return worst;
}

class MachineGoal final : public Goal {
public:
    const char* name() const override { return "machines"; }
    float Want(const Snapshot& s, const Memory&) const override {
        if (!s.truck.present) return 0;
        return Plan(s).want;
    }
    Command Act(const Snapshot& s, Memory& m) override {
        Command c;
        const Task t = Plan(s);
        if (t.want <= 0) return c;
        if (Flat(t.at, s.truck.position) > 0.6f) {
            since_ = -1;
            c.stick = Steer(s, m, t.at, 0.3f, 2.f);
            return c;
        }
        // Standing in the zone: wait while items move; a zone that moves
        // nothing for a while is left alone for a while.
        m.lastProgress = s.time;
        if (since_ < 0 || s.truck.load != load_ || t.key != key_) {
            since_ = s.time;
            load_ = s.truck.load;
            key_ = t.key;
        } else if (s.time - since_ > 4.0) {
            refused_[t.key] = s.time + 25.0;
            since_ = -1;
        }
        return c;
    }

private:
    struct Task {
        float want = 0;
        glm::vec3 at{0.f};
        std::string key;  // which zone, for the refusals
    };
    bool Refused(const std::string& key, double now) const {
        auto it = refused_.find(key);
        return it != refused_.end() && it->second > now;
    }
    static std::string Key(const char* what, size_t i) { return std::string(what) + std::to_string(i); }

    Task Plan(const Snapshot& s) const {
        Task best;
        auto offer = [&](float want, glm::vec3 at, std::string key) {
            if (Refused(key, s.time)) return;
            // Nearer of two equal wishes first.
            if (want > best.want ||
                (want == best.want && want > 0 && Flat(at, s.truck.position) < Flat(best.at, s.truck.position)))
                best = {want, at, std::move(key)};
        };
        const int room = s.truck.capacity - s.truck.load;

        // A machine pad the cash covers, once no pen is left to buy.
        bool pensLeft = false, machinesLeft = false;
        for (const PadView& p : s.pads) {
            pensLeft = pensLeft || (p.pen && p.price > 0);
            machinesLeft = machinesLeft || ((p.kind == "Paint" || p.kind == "Cloth") && p.price > 0);
        }
        if (const std::optional<long long> hudCash = HudCash(s)) {
            const long long cash = *hudCash;
            for (size_t i = 0; i < s.pads.size(); ++i) {
                const PadView& p = s.pads[i];
                if ((p.kind == "Paint" || p.kind == "Cloth") && !pensLeft && p.price > 0 && p.price <= cash)
                    offer(73, p.zone, Key("pad", i));
            }
        }
        // A machine whose product no machine in play takes, while a machine
        // is still to buy, feeds a chain that is not there yet: left alone,
        // so the truck earns for the rest of it.
        working_.clear();
        for (const MachineView& m : s.machines)
            if (m.supply || !machinesLeft || TakenIn(s.machines, m.product.kind)) working_.push_back(m);
        for (size_t i = 0; i < working_.size(); ++i) {
            const MachineView& mv = working_[i];
            // Carried items this machine takes: drop them in.
            for (const PileView& p : mv.inputs)
                if (Carried(s, p.kind) > 0 && p.count < p.max + 2) offer(70, mv.dropZone, Key("drop", i));
            if (room <= 0) continue;
            // Products: from a machine when a few are ready, from a pick-up
            // point while a machine has room for what it grows.
            const PileView& out = mv.product;
            if (out.count <= 0) continue;
            if (mv.supply) {
                const int wanted = InputRoom(working_, out.kind) - Carried(s, out.kind);
                if (wanted > 0) offer(42.f + Shortage(working_, out.kind), mv.pickZone, Key("pick", i));
            } else if (TakenIn(working_, out.kind) ? InputRoom(working_, out.kind) > Carried(s, out.kind)
                                                   : out.count >= 2 || out.count >= out.max) {
                // A product another machine takes only while it has room for
                // it; a finished one once a few are ready.
                offer(45, mv.pickZone, Key("pick", i));
            }
        }
        return best;
    }

    mutable std::map<std::string, double> refused_;
    mutable std::vector<MachineView> working_;
    double since_ = -1;
    int load_ = 0;
    std::string key_;
};

}  // namespace

std::unique_ptr<Goal> MakeMachineGoal() { return std::make_unique<MachineGoal>(); }

}  // namespace pd::bot
