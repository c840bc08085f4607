// Keepers: when the cash covers a staff pad's whole price, stand on the pad
// until it sells (the cheapest first). Only once the pens and the gate are
// bought: a keeper earns through the machines, the pens at once.
#include <optional>

#include "bot/bot.h"

namespace pd::bot {
namespace {

class BuyStaff final : public Goal {
public:
    const char* name() const override { return "staff"; }
    float Want(const Snapshot& s, const Memory&) const override { return s.truck.present && Target(s) ? 71 : 0; }
    Command Act(const Snapshot& s, Memory& m) override { return StandOnPad(s, m, Target(s)->zone); }

private:
    static const PadView* Target(const Snapshot& s) {
        const std::optional<long long> cash = HudCash(s);
        if (!cash) return nullptr;
        for (const PadView& p : s.pads)
            if (p.pen || p.kind == "Level") return nullptr;  // the pens and the gate first
        const PadView* best = nullptr;
        for (const PadView& p : s.staffPads)
            if (p.price > 0 && p.price <= *cash && (!best || p.price < best->price)) best = &p;
        return best;
    }
};

}  // namespace

std::unique_ptr<Goal> MakeStaffGoal() { return std::make_unique<BuyStaff>(); }

}  // namespace pd::bot
