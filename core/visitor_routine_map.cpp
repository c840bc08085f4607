#include "core/visitor_routine_map.h"

namespace pd {

uint64_t VisitorRoutineMap::Key(const GameObject* o) {
    const EntityId id = o ? o->entityId() : EntityId{};
    return (uint64_t{id.slot} << 32) | id.gen;
}

void VisitorRoutineMap::Replace(const GameObject* visitor, RoutineHandle handle) {
    auto [it, fresh] = map_.try_emplace(Key(visitor), handle);
    if (fresh) return;
    if (it->second != handle) it->second.Stop();
    it->second = handle;
}

bool VisitorRoutineMap::StopAndRemove(const GameObject* visitor) {
    auto it = map_.find(Key(visitor));
    if (it == map_.end()) return false;
    it->second.Stop();
    map_.erase(it);
    return true;
}

bool VisitorRoutineMap::Contains(const GameObject* visitor) const { return map_.count(Key(visitor)) != 0; }

RoutineHandle VisitorRoutineMap::Find(const GameObject* visitor) const {
    auto it = map_.find(Key(visitor));
    return it == map_.end() ? RoutineHandle{} : it->second;
}

}  // namespace pd
