#include "core/visitor_routine_map.h"

#include <algorithm>

namespace pd {

uint64_t VisitorRoutineMap::Key(const GameObject* o) {
    const EntityId id = o ? o->entityId() : EntityId{};
    return (uint64_t{id.slot} << 32) | id.gen;
}

std::vector<VisitorRoutineMap::Entry>::iterator VisitorRoutineMap::At(uint64_t key) {
    return std::find_if(entries_.begin(), entries_.end(), [key](const Entry& e) { return e.first == key; });
}

std::vector<VisitorRoutineMap::Entry>::const_iterator VisitorRoutineMap::At(uint64_t key) const {
    return std::find_if(entries_.begin(), entries_.end(), [key](const Entry& e) { return e.first == key; });
}

void VisitorRoutineMap::Replace(const GameObject* visitor, RoutineHandle handle) {
    const uint64_t key = Key(visitor);
    auto it = At(key);
    if (it == entries_.end()) {
        entries_.emplace_back(key, handle);
        return;
    }
    if (it->second != handle) it->second.Stop();
    it->second = handle;
}

bool VisitorRoutineMap::StopAndRemove(const GameObject* visitor) {
    auto it = At(Key(visitor));
    if (it == entries_.end()) return false;
    it->second.Stop();
    // Order means nothing here; the room stays for the next visitor.
    *it = entries_.back();
    entries_.pop_back();
    return true;
}

bool VisitorRoutineMap::Contains(const GameObject* visitor) const { return At(Key(visitor)) != entries_.end(); }

RoutineHandle VisitorRoutineMap::Find(const GameObject* visitor) const {
    auto it = At(Key(visitor));
    return it == entries_.end() ? RoutineHandle{} : it->second;
}

}  // namespace pd
