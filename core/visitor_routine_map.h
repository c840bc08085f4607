// One timed routine per visitor, for the stations and machines that serve
// visitors at their trigger zones.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/object.h"
#include "platform/routine.h"

namespace pd {

// Storing a new routine for a visitor stops the routine already running for
// it, so a visitor that has left is never served by a routine nobody can stop
// any more. A copy starts empty: routines belong to the behaviour that started
// them. A few visitors at a time: a flat list, whose room a visitor that
// leaves hands on to the next, so steady play allocates nothing.
class VisitorRoutineMap {
public:
    VisitorRoutineMap() { entries_.reserve(kRoom); }
    VisitorRoutineMap(const VisitorRoutineMap&) { entries_.reserve(kRoom); }
    VisitorRoutineMap& operator=(const VisitorRoutineMap&) { return *this; }

    void Replace(const GameObject* visitor, RoutineHandle handle);
    // Stops and forgets the visitor's routine; false when there was none.
    bool StopAndRemove(const GameObject* visitor);
    bool Contains(const GameObject* visitor) const;
    // Running handle stored for the visitor, or a stale one.
    RoutineHandle Find(const GameObject* visitor) const;
    size_t size() const { return entries_.size(); }

private:
    using Entry = std::pair<uint64_t, RoutineHandle>;
    static constexpr size_t kRoom = 4;  // made with the station: the truck, a keeper, a customer or two
    static uint64_t Key(const GameObject* o);
    std::vector<Entry>::iterator At(uint64_t key);
    std::vector<Entry>::const_iterator At(uint64_t key) const;
    std::vector<Entry> entries_;
};

}  // namespace pd
