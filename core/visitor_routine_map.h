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
// them.
class VisitorRoutineMap {
public:
    // Room for this many visitors at once before the list grows, so a zone's
    // first visitors allocate nothing in the middle of play.
    static constexpr size_t kReserved = 8;

    VisitorRoutineMap() { entries_.reserve(kReserved); }
    VisitorRoutineMap(const VisitorRoutineMap&) : VisitorRoutineMap() {}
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
    static uint64_t Key(const GameObject* o);
    // Sorted by key; a zone serves a handful of visitors at a time.
    std::vector<Entry>::iterator Lower(uint64_t key);
    std::vector<Entry>::const_iterator Lower(uint64_t key) const;
    std::vector<Entry> entries_;
};

}  // namespace pd
