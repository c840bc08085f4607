// Serving the hangers: products the truck carries go to a hanger that sells
// them and has room on its rack, the one with the most customers waiting
// first, then the nearest.
#include <glm/geometric.hpp>

#include "bot/bot.h"

namespace pd::bot {

namespace {

float Flat(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

bool Carries(const Snapshot& s, const std::string& kind) {
    for (const std::string& k : s.truck.carried)
        if (k == kind) return true;
    return false;
}

class ServeHangers final : public Goal {
public:
    const char* name() const override { return "hangers"; }
    float Want(const Snapshot& s, const Memory& m) const override {
        const HangerView* h = Target(s, m);
        if (!s.truck.present || !h) return 0;
        // Customers waiting for what the truck holds come before more catching.
        return h->owed > 0 ? 70.f : 30.f;
    }
    Command Act(const Snapshot& s, Memory& m) override {
        Command c;
        const HangerView* h = Target(s, m);
        if (!h) return c;
        if (Flat(h->dropZone, s.truck.position) > 1.0f) {
            atSince_ = -1;
            c.stick = Steer(s, m, h->dropZone, 0.4f, 2.5f);
            return c;
        }
        // Standing in the drop zone while the rack takes; a rack that takes
        // nothing for a while is left alone for a while.
        if (atSince_ < 0 || s.truck.load < loadAt_) {
            atSince_ = s.time;
            loadAt_ = s.truck.load;
        }
        m.lastProgress = s.time;
        if (s.time - atSince_ > 4.0) {
            refusedUntil_ = s.time + 20.0;
            refused_ = h->dropZone;
            atSince_ = -1;
        }
        return c;
    }

private:
    const HangerView* Target(const Snapshot& s, const Memory&) const {
        const HangerView* best = nullptr;
        for (const HangerView& h : s.hangers) {
            if (h.room <= 0 || !Carries(s, h.kind)) continue;
            if (s.time < refusedUntil_ && Flat(h.dropZone, refused_) < 0.5f) continue;
            if (!best || h.owed > best->owed ||
                (h.owed == best->owed && Flat(h.dropZone, s.truck.position) < Flat(best->dropZone, s.truck.position)))
                best = &h;
        }
        return best;
    }
    double atSince_ = -1;
    int loadAt_ = 0;
    double refusedUntil_ = -1;
    glm::vec3 refused_{0.f};
};

// A hanger pad the cash covers, once a machine in play finishes a product
// that nothing else takes and no hanger sells it yet, or every hanger of it
// has customers waiting: a rack earns only when something comes to hang on it.
class BuyHangers final : public Goal {
public:
    const char* name() const override { return "buy hanger"; }
    float Want(const Snapshot& s, const Memory&) const override { return s.truck.present && Target(s) ? 73.f : 0.f; }
    Command Act(const Snapshot& s, Memory& m) override {
        const PadView* pad = Target(s);
        return pad ? StandOnPad(s, m, pad->zone) : Command{};
    }

private:
    static bool Wanted(const Snapshot& s) {
        // Until every machine is bought, a product nothing takes yet may be
        // an input of a machine still to come.
        for (const PadView& p : s.pads)
            if ((p.kind == "Paint" || p.kind == "Cloth") && p.price > 0) return false;
        for (const MachineView& m : s.machines) {
            if (m.supply || m.product.kind.empty()) continue;
            bool takenIn = false;
            for (const MachineView& other : s.machines)
                for (const PileView& in : other.inputs) takenIn = takenIn || in.kind == m.product.kind;
            if (takenIn) continue;
            bool sold = false, allBusy = true;
            for (const HangerView& h : s.hangers) {
                if (h.kind != m.product.kind) continue;
                sold = true;
                allBusy = allBusy && h.owed > 0;
            }
            if (!sold || allBusy) return true;
        }
        return false;
    }
    static const PadView* Target(const Snapshot& s) {
        const long long cash = HudCash(s).value_or(0);
        const PadView* best = nullptr;
        for (const PadView& p : s.pads) {
            if (p.kind != "Pole" || p.price <= 0 || p.price > cash) continue;
            if (!best || p.price < best->price) best = &p;
        }
        if (!best) return nullptr;
        // Pens still for sale come first: they earn from the start.
        for (const PadView& p : s.pads)
            if (p.pen && p.price > 0) return nullptr;
        return Wanted(s) ? best : nullptr;
    }
};

}  // namespace

std::unique_ptr<Goal> MakeServeHangers() { return std::make_unique<ServeHangers>(); }
std::unique_ptr<Goal> MakeBuyHangers() { return std::make_unique<BuyHangers>(); }

}  // namespace pd::bot
