/*
 * Keeps one routine handle per visitor in a vector sorted by a number made from the visitor's
 * entity id. Each operation builds the key, finds its place by binary search and then compares
 * keys, since the search may land on another visitor or at the end. A routine that finishes by
 * itself keeps its entry until it is replaced or removed, so the size is not a count of running
 * routines.
 */
#include "core/visitor_routine_map.h"

#include <algorithm>

namespace pd {

namespace {
bool KeyLess(const std::pair<uint64_t, RoutineHandle>& e, uint64_t key) { return e.first < key; }
}  // namespace

// The slot fills the upper half and the generation the lower: slot 2, generation 3 gives 2 * 2^32
// + 3 = 8589934595. All null visitors share one key.
uint64_t VisitorRoutineMap::Key(const GameObject* o) {
    const EntityId id = o ? o->entityId() : EntityId{};
    return (uint64_t{id.slot} << 32) | id.gen;
}

std::vector<VisitorRoutineMap::Entry>::iterator VisitorRoutineMap::Lower(uint64_t key) {
    return std::lower_bound(entries_.begin(), entries_.end(), key, KeyLess);
}

std::vector<VisitorRoutineMap::Entry>::const_iterator VisitorRoutineMap::Lower(uint64_t key) const {
    return std::lower_bound(entries_.begin(), entries_.end(), key, KeyLess);
}

void VisitorRoutineMap::Replace(const GameObject* visitor, RoutineHandle handle) {
    const uint64_t key = Key(visitor);
    auto it = Lower(key);
    if (it == entries_.end() || it->first != key) {
        // Inserting at the found place keeps the order that the binary search relies on.
        entries_.insert(it, Entry{key, handle});
        return;
    }
    // Storing the same handle again must not stop the routine it refers to.
    if (it->second != handle) it->second.Stop();
    it->second = handle;
}

bool VisitorRoutineMap::StopAndRemove(const GameObject* visitor) {
    const uint64_t key = Key(visitor);
    auto it = Lower(key);
    if (it == entries_.end() || it->first != key) return false;
    const RoutineHandle handle = it->second;
    // Forgotten first: ending the routine runs its body's destructors, which must not meet a stale entry.
    entries_.erase(it);
    handle.Stop();
    return true;
}

bool VisitorRoutineMap::Contains(const GameObject* visitor) const {
    const uint64_t key = Key(visitor);
    auto it = Lower(key);
    return it != entries_.end() && it->first == key;
}

RoutineHandle VisitorRoutineMap::Find(const GameObject* visitor) const {
    const uint64_t key = Key(visitor);
    auto it = Lower(key);
    return it == entries_.end() || it->first != key ? RoutineHandle{} : it->second;
}

}  // namespace pd
