#include "core/visitor_routine_map.h"

namespace pd {

uint64_t VisitorRoutineMap::Key(const GameObject* o) {
    const EntityId id = o ? o->entityId() : EntityId{};
    return (uint64_t{id.slot} << 32) | id.gen;
}

VisitorRoutineMap::Entry* VisitorRoutineMap::At(const GameObject* visitor) {
    const uint64_t key = Key(visitor);
    for (Entry& e : entries_)
        if (e.first == key) return &e;
    return nullptr;
}

void VisitorRoutineMap::Replace(const GameObject* visitor, RoutineHandle handle) {
    Entry* e = At(visitor);
    if (!e) {
        entries_.emplace_back(Key(visitor), handle);
        return;
    }
    if (e->second != handle) e->second.Stop();
    e->second = handle;
}

bool VisitorRoutineMap::StopAndRemove(const GameObject* visitor) {
    Entry* e = At(visitor);
    if (!e) return false;
    e->second.Stop();
    *e = entries_.back();
    entries_.pop_back();
    return true;
}

bool VisitorRoutineMap::Contains(const GameObject* visitor) const {
    const uint64_t key = Key(visitor);
    for (const Entry& e : entries_)
        if (e.first == key) return true;
    return false;
}

RoutineHandle VisitorRoutineMap::Find(const GameObject* visitor) const {
    const uint64_t key = Key(visitor);
    for (const Entry& e : entries_)
        if (e.first == key) return e.second;
    return RoutineHandle{};
}

}  // namespace pd
