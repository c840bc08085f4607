#include "bot/bot.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <glm/geometric.hpp>

#include "platform/gmath.h"

namespace pd::bot {

namespace {

float Flat(glm::vec3 a, glm::vec3 b) { return glm::length(glm::vec2(a.x - b.x, a.z - b.z)); }

bool Accepts(const PenView& p, const std::string& kind) {
    if (p.count >= p.capacity) return false;
    if (!p.kind.empty() && p.kind != "None" && p.kind != kind) return false;
    return std::find(p.accepts.begin(), p.accepts.end(), kind) != p.accepts.end();
}

// Free places for `kind` in the pens, less what the truck already carries of it.
int Room(const Snapshot& s, const Memory& m, const std::string& kind) {
    int room = 0;
    for (size_t i = 0; i < s.pens.size(); ++i) {
        const PenView& p = s.pens[i];
        if (!Accepts(p, kind)) continue;
        auto refused = m.penRefused.find(i);
        if (refused != m.penRefused.end() && refused->second > s.time) continue;
        room += p.capacity - p.count;
    }
    for (const std::string& k : s.truck.carried) room -= k == kind;
    return room;
}

// A dinosaur worth catching: a pen would take it (any, when there are no pens).
bool Wanted(const Snapshot& s, const Memory& m, const DinoView& d) {
    if (!d.catchable || d.enemy) return false;
    return s.pens.empty() || Room(s, m, d.kind) > 0;
}

// ---------------------------------------------------------------- goals

// An aggressive dinosaur close by: drive straight away from it.
class Flee final : public Goal {
public:
    static constexpr float kDanger = 14.f;
    const char* name() const override { return "flee"; }
    float Want(const Snapshot& s, const Memory&) const override {
        if (!s.truck.present) return 0;
        for (const DinoView& d : s.dinos)
            if (d.enemy && Flat(d.position, s.truck.position) < kDanger) return 100;
        return 0;
    }
    Command Act(const Snapshot& s, Memory& m) override {
        glm::vec2 away(0.f);
        for (const DinoView& d : s.dinos) {
            if (!d.enemy) continue;
            glm::vec2 v(s.truck.position.x - d.position.x, s.truck.position.z - d.position.z);
            float len = glm::length(v);
            if (len < kDanger) away += len > 1e-3f ? v / (len * len) : glm::vec2(1.f, 0.f);
        }
        Command c;
        if (glm::length(away) < 1e-6f) return c;
        glm::vec3 to = s.truck.position + glm::vec3(away.x, 0.f, away.y) / glm::length(away) * 10.f;
        c.stick = Steer(s, m, to, 0.f);
        return c;
    }
};

// Something carried and a pen with room for it: unload there.
class Deliver final : public Goal {
public:
    static constexpr double kPatience = 25.0;  // seconds without a catch before banking the load
    const char* name() const override { return "deliver"; }
    float Want(const Snapshot& s, const Memory& m) const override {
        if (!s.truck.present || s.truck.load <= 0 || !Target(s, m)) return 0;
        if (s.truck.load >= s.truck.capacity) return 80;
        // Not full: deliver once nothing more can be caught for the pens, or
        // when catching has got nowhere for a while.
        bool more = false;
        for (const DinoView& d : s.dinos) more = more || Wanted(s, m, d);
        if (!more) return 60;
        return s.time - m.loadChangedAt > kPatience || m.lastGoal == name() ? 45 : 20;
    }
    Command Act(const Snapshot& s, Memory& m) override {
        Command c;
        std::optional<size_t> pen = Target(s, m);
        if (!pen) return c;
        const PenView& p = s.pens[*pen];
        if (Flat(p.dropZone, s.truck.position) > 1.0f) {
            m.atPenSince = -1;
            c.stick = Steer(s, m, p.dropZone, 0.4f, 2.5f);
            return c;
        }
        // Standing in the drop zone: wait while the pen keeps taking.
        if (m.atPenSince < 0 || s.truck.load < m.loadAtPen) {
            m.atPenSince = s.time;
            m.loadAtPen = s.truck.load;
        }
        m.lastProgress = s.time;
        if (s.time - m.atPenSince > 4.0) {
            m.penRefused[*pen] = s.time + 20.0;  // it takes nothing: try another for a while
            m.atPenSince = -1;
        }
        return c;
    }

private:
    static std::optional<size_t> Target(const Snapshot& s, const Memory& m) {
        std::optional<size_t> best;
        float bestD = std::numeric_limits<float>::max();
        for (const std::string& kind : s.truck.carried) {
            std::optional<size_t> p = PenFor(s, m, kind);
            if (!p) continue;
            float d = Flat(s.pens[*p].dropZone, s.truck.position);
            if (d < bestD) {
                bestD = d;
                best = p;
            }
        }
        return best;
    }
};

// Carrying only kinds no pen has room for: sell them at an unload zone.
class Sell final : public Goal {
public:
    const char* name() const override { return "sell"; }
    float Want(const Snapshot& s, const Memory& m) const override {
        if (!s.truck.present || s.truck.load <= 0 || s.unloadZones.empty() || s.time < refusedUntil_) return 0;
        for (const std::string& kind : s.truck.carried)
            if (PenFor(s, m, kind)) return 0;  // a pen first
        return 65;
    }
    Command Act(const Snapshot& s, Memory& m) override {
        Command c;
        const glm::vec3* zone = nullptr;
        for (const glm::vec3& z : s.unloadZones)
            if (!zone || Flat(z, s.truck.position) < Flat(*zone, s.truck.position)) zone = &z;
        if (Flat(*zone, s.truck.position) > 1.0f) {
            since_ = -1;
            c.stick = Steer(s, m, *zone, 0.4f, 2.5f);
            return c;
        }
        // Standing in the zone: one item goes every hop; one that takes nothing is left for a while.
        if (since_ < 0 || s.truck.load < load_) {
            since_ = s.time;
            load_ = s.truck.load;
        }
        m.lastProgress = s.time;
        if (s.time - since_ > 4.0) {
            refusedUntil_ = s.time + 30.0;
            since_ = -1;
        }
        return c;
    }

private:
    double since_ = -1;
    int load_ = 0;
    double refusedUntil_ = -1;
};

// A pad the cash covers: every pen first, the cheapest of them, then the truck
// pad and the gate, the cheapest first; it stands on it until the pad has
// taken the price (the pad goes, or its price moves on, once the step completes).
// A pad that takes nothing for a while (the truck pad stops after each step
// until the truck drives on again) is left for a moment, so the truck comes back onto it.
class Buy final : public Goal {
public:
    const char* name() const override { return "buy"; }
    float Want(const Snapshot& s, const Memory&) const override {
        return s.truck.present && Target(s, s.time < leftUntil_ ? &leftAt_ : nullptr) ? 72 : 0;
    }
    Command Act(const Snapshot& s, Memory& m) override {
        const PadView* p = Target(s, s.time < leftUntil_ ? &leftAt_ : nullptr);
        if (!p) return {};
        const bool on = glm::length(glm::vec2(p->zone.x - s.truck.position.x, p->zone.z - s.truck.position.z)) <= 0.6f;
        if (!on || p->zone != at_ || p->price != price_) {
            at_ = p->zone;
            price_ = p->price;
            since_ = s.time;
        } else if (s.time - since_ > 3.0) {
            leftAt_ = at_;
            leftUntil_ = s.time + 1.5;
            since_ = s.time;
        }
        return StandOnPad(s, m, p->zone);
    }

private:
    // Machines and hangers earn nothing until their goals use them: those pads are theirs to buy.
    static bool Sells(const PadView& p) { return p.kind != "Paint" && p.kind != "Cloth" && p.kind != "Pole"; }
    static const PadView* Target(const Snapshot& s, const glm::vec3* skip) {
        const std::optional<long long> cash = HudCash(s);
        if (!cash) return nullptr;
        // Pens earn: while one is for sale the cash is kept for it.
        const bool penLeft = std::any_of(s.pads.begin(), s.pads.end(), [](const PadView& p) { return p.pen; });
        const PadView* best = nullptr;
        for (const PadView& p : s.pads) {
            if (p.price <= 0 || p.price > *cash || !Sells(p) || (penLeft && !p.pen)) continue;
            if (skip && p.zone == *skip) continue;
            if (!best || (p.pen && !best->pen) || (p.pen == best->pen && p.price < best->price)) best = &p;
        }
        return best;
    }
    glm::vec3 at_{0.f};
    int price_ = -1;
    double since_ = 0;
    glm::vec3 leftAt_{0.f};
    double leftUntil_ = -1;
};

// Coins lying out: drive over them. Near ones first; ones it cannot reach are
// left alone for a while.
class CollectCoins final : public Goal {
public:
    static constexpr size_t kPile = 10;
    const char* name() const override { return "coins"; }
    float Want(const Snapshot& s, const Memory&) const override {
        if (!s.truck.present) return 0;
        std::optional<glm::vec3> c = Nearest(s);
        if (!c) return 0;
        if (Flat(*c, s.truck.position) < 15.f) return 70;
        // A pile left lying (by the delivery truck, say) is worth a detour:
        // the coins come from one pool, and while they lie out no new ones pay.
        return s.coins.size() >= kPile ? 50 : 25;
    }
    Command Act(const Snapshot& s, Memory& m) override {
        Command cmd;
        std::optional<glm::vec3> c = Nearest(s);
        if (!c) return cmd;
        if (!chasing_ || Flat(*chasing_, *c) > 0.5f) {
            chasing_ = *c;
            since_ = s.time;
        } else if (s.time - since_ > 6.0) {
            std::erase_if(ignored_, [&](const auto& e) { return e.second <= s.time; });
            ignored_.push_back({*c, s.time + 30.0});
            chasing_.reset();
        }
        cmd.stick = Steer(s, m, *c, 0.f, 0.f);
        return cmd;
    }

private:
    std::optional<glm::vec3> Nearest(const Snapshot& s) const {
        std::optional<glm::vec3> best;
        float bestD = std::numeric_limits<float>::max();
        for (const glm::vec3& c : s.coins) {
            bool skip = false;
            for (const auto& [at, until] : ignored_)
                if (until > s.time && Flat(at, c) < 1.f) skip = true;
            float d = Flat(c, s.truck.position);
            if (!skip && d < bestD) {
                bestD = d;
                best = c;
            }
        }
        return best;
    }
    std::optional<glm::vec3> chasing_;
    double since_ = 0;
    std::vector<std::pair<glm::vec3, double>> ignored_;
};

// Room on the truck and a dinosaur its pen can take: come into its reach and
// stay there while the catch ring runs. A catch starts only on coming in
// while the lasso is free, so inside the reach with no ring showing the truck
// drives out of it and comes in again.
class Catch final : public Goal {
public:
    const char* name() const override { return "catch"; }
    float Want(const Snapshot& s, const Memory& m) const override {
        if (!s.truck.present || s.truck.load >= s.truck.capacity) return 0;
        // A catch under way is seen through (or, of a kind no pen takes, left).
        if (Running(s)) return 75;
        return Pick(s, m) ? 40 : 0;
    }
    Command Act(const Snapshot& s, Memory& m) override {
        Command c;
        if (const DinoView* r = Running(s)) {
            m.insideSince = -1;
            m.backOffUntil = -1;
            if (Wanted(s, m, *r)) {
                // Keep it in reach while its ring runs: it walks on meanwhile.
                m.catchTarget = r->position;
                m.catchTargetId = r->id;
                c.stick = Steer(s, m, r->position, 1.0f, 3.f);
            } else {
                c.stick = Away(s, m, *r);  // out of its reach abandons a catch nobody can take
            }
            return c;
        }
        const DinoView* d = Pick(s, m);
        if (!d) return c;
        if (d->id != m.catchTargetId || s.time == m.loadChangedAt) {
            m.backOffs = 0;
            m.backOffUntil = -1;
            m.insideSince = -1;
        }
        m.catchTarget = d->position;
        m.catchTargetId = d->id;
        const float reach = ReachOf(*d);
        const float dist = Flat(d->position, s.truck.position);
        if (m.backOffUntil >= s.time) {
            if (dist < reach + 1.f) {
                c.stick = Away(s, m, *d);
                return c;
            }
            m.backOffUntil = -1;  // out of its reach: back in
        }
        if (dist > reach - 0.5f) {
            m.insideSince = -1;
        } else if (m.insideSince < 0) {
            m.insideSince = s.time;
        } else if (s.time - m.insideSince > 0.6) {
            // In its reach and no catch started: the lasso is held elsewhere.
            m.insideSince = -1;
            m.backOffUntil = s.time + 4.0;
            if (++m.backOffs >= 4 && d->id) {
                std::erase_if(m.dinoIgnored, [&](const auto& e) { return e.second <= s.time; });
                m.dinoIgnored[d->id] = s.time + 20.0;  // it keeps slipping away: another first
            }
            c.stick = Away(s, m, *d);
            return c;
        }
        c.stick = Steer(s, m, d->position, 1.2f, 4.f);
        return c;
    }

private:
    static float ReachOf(const DinoView& d) { return d.reach > 0.f ? d.reach : 2.f; }

    static const DinoView* Running(const Snapshot& s) {
        for (const DinoView& d : s.dinos)
            if (d.ringUp) return &d;
        return nullptr;
    }

    // A point a little beyond the dinosaur's reach, straight away from it.
    static glm::vec2 Away(const Snapshot& s, Memory& m, const DinoView& d) {
        glm::vec3 away = s.truck.position - d.position;
        away.y = 0.f;
        if (glm::length(away) < 1e-3f) away = glm::vec3(0.f, 0.f, -1.f);
        const glm::vec3 to = d.position + glm::normalize(away) * (ReachOf(d) + 2.f);
        return Steer(s, m, to, 0.f, 0.f);
    }

    static const DinoView* Pick(const Snapshot& s, const Memory& m) {
        const DinoView* best = nullptr;
        float bestD = std::numeric_limits<float>::max();
        for (const DinoView& d : s.dinos) {
            if (!Wanted(s, m, d)) continue;
            if (d.id) {
                auto ignored = m.dinoIgnored.find(d.id);
                if (ignored != m.dinoIgnored.end() && ignored->second > s.time) continue;
            }
            float dist = Flat(d.position, s.truck.position);
            // Keep the one being caught unless another is clearly nearer.
            if (m.catchTargetId ? d.id == m.catchTargetId : m.catchTarget && Flat(*m.catchTarget, d.position) < 1.5f)
                dist -= 2.f;
            if (dist < bestD) {
                bestD = dist;
                best = &d;
            }
        }
        return best;
    }
};

// Nothing else to do: drive a slow loop around the pens (leaving a spawner's
// ground brings new dinosaurs).
class Roam final : public Goal {
public:
    const char* name() const override { return "roam"; }
    float Want(const Snapshot& s, const Memory&) const override { return s.truck.present ? 1 : 0; }
    Command Act(const Snapshot& s, Memory& m) override {
        glm::vec3 centre(0.f);
        for (const PenView& p : s.pens) centre += p.dropZone;
        if (!s.pens.empty()) centre /= static_cast<float>(s.pens.size());
        const float a = static_cast<float>(s.time / 8.0);
        glm::vec3 to = centre + glm::vec3(gm::Sin(a), 0.f, gm::Cos(a)) * 9.f;
        Command c;
        c.stick = Steer(s, m, to, 1.f);
        return c;
    }
};

}  // namespace

std::optional<long long> HudCash(const Snapshot& s) {
    auto it = s.hud.find("cash");
    return it == s.hud.end() ? std::nullopt : LabelNumber(it->second);
}

std::optional<long long> LabelNumber(const std::string& text) {
    long long v = 0;
    bool any = false;
    for (char ch : text) {
        if (ch >= '0' && ch <= '9') {
            v = v * 10 + (ch - '0');
            any = true;
            if (v > (1LL << 50)) break;
        }
    }
    if (!any) return std::nullopt;
    return text.find('-') != std::string::npos ? -v : v;
}

std::optional<size_t> PenFor(const Snapshot& s, const Memory& m, const std::string& kind) {
    std::optional<size_t> best;
    float bestD = std::numeric_limits<float>::max();
    for (int pass = 0; pass < 2 && !best; ++pass) {
        for (size_t i = 0; i < s.pens.size(); ++i) {
            const PenView& p = s.pens[i];
            if (!Accepts(p, kind)) continue;
            // A pen of its own kind first, then any pen with a free slot for it.
            if (pass == 0 && p.kind != kind) continue;
            auto refused = m.penRefused.find(i);
            if (refused != m.penRefused.end() && refused->second > s.time) continue;
            float d = Flat(p.dropZone, s.truck.position);
            if (d < bestD) {
                bestD = d;
                best = i;
            }
        }
    }
    return best;
}

glm::vec2 Steer(const Snapshot& s, Memory& m, glm::vec3 to, float stopWithin, float slowWithin) {
    const glm::vec3 at = s.truck.position;
    const float dist = glm::length(glm::vec2(to.x - at.x, to.z - at.z));
    // Head for the next corner of the way there, so fences are driven around.
    const glm::vec3 next = s.route ? s.route(at, to) : to;
    glm::vec2 dir(next.x - at.x, next.z - at.z);
    if (glm::length(dir) < 1e-4f) dir = glm::vec2(to.x - at.x, to.z - at.z);
    if (dist <= stopWithin || dist < 1e-4f) {
        m.lastProgress = s.time;
        return glm::vec2(0.f);
    }
    dir /= glm::length(dir);
    float speed = 1.f;
    if (slowWithin > stopWithin && dist < slowWithin)
        speed = std::clamp((dist - stopWithin) / (slowWithin - stopWithin), 0.3f, 1.f);
    // Headway: half a unit a second, or step sideways for a moment.
    if (Flat(at, m.lastPosition) > 0.5f) {
        m.lastPosition = at;
        m.lastProgress = s.time;
    } else if (s.time - m.lastProgress > 1.0 && m.detourUntil < s.time) {
        m.detourSign = -m.detourSign;
        m.detourUntil = s.time + 0.8;
        m.lastProgress = s.time;
    }
    if (m.detourUntil >= s.time) {
        dir = glm::vec2(-dir.y, dir.x) * m.detourSign;
        speed = 1.f;
    }
    return dir * speed;
}

Command StandOnPad(const Snapshot& s, Memory& m, glm::vec3 zone) {
    Command c;
    if (Flat(zone, s.truck.position) > 0.6f) c.stick = Steer(s, m, zone, 0.3f, 2.f);
    else m.lastProgress = s.time;  // paying: standing still is the point
    return c;
}

Bot::Bot() {
    goals_.push_back(std::make_unique<Flee>());
    goals_.push_back(std::make_unique<Deliver>());
    goals_.push_back(MakeServeHangers());
    goals_.push_back(MakeBuyHangers());
    goals_.push_back(std::make_unique<Sell>());
    goals_.push_back(std::make_unique<Buy>());
    goals_.push_back(MakeStaffGoal());
    goals_.push_back(std::make_unique<CollectCoins>());
    goals_.push_back(std::make_unique<Catch>());
    goals_.push_back(std::make_unique<Roam>());
    goals_.push_back(MakeMachineGoal());
    goals_.push_back(FollowTutorialGoal());
}

Command Bot::Step(const Snapshot& s) {
    ++memory_.step;
    if (s.truck.load != memory_.lastLoad) {
        memory_.lastLoad = s.truck.load;
        memory_.loadChangedAt = s.time;
    }
    Goal* best = nullptr;
    float bestWant = 0;
    for (auto& g : goals_) {
        float w = g->Want(s, memory_);
        if (w > bestWant) {
            bestWant = w;
            best = g.get();
        }
    }
    if (!best) {
        memory_.lastGoal.clear();
        return {};
    }
    if (memory_.lastGoal != best->name()) {
        memory_.lastGoal = best->name();
        memory_.goalSince = s.time;
        memory_.atPenSince = -1;
        memory_.lastProgress = s.time;
        memory_.lastPosition = s.truck.position;
    }
    return best->Act(s, memory_);
}

}  // namespace pd::bot
