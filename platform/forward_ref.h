// A field that names a component of a later folder, whose class the file can
// only declare. ForwardRef<T> loads, hashes, dumps and remaps exactly like
// Ref<T>; it finds T's registered type by the name PD_FORWARD gives it, so
// nothing here needs T's definition. Following it (get(), ->) does, so only
// code that includes T's header does that.
//
//   PD_FORWARD(StaffController)                 // inside namespace pd
//   ForwardRef<StaffController> staffController;
#pragma once
#include <cstddef>

#include "platform/object.h"
#include "platform/types.h"

namespace pd {

// The registered name of a forward-declared class; PD_FORWARD supplies it.
template <class T>
struct ForwardName;

#define PD_FORWARD(T)                            \
    class T;                                     \
    template <>                                  \
    struct ForwardName<T> {                      \
        static constexpr const char* kName = #T; \
    };

template <class T>
class ForwardRef {
public:
    ForwardRef() = default;
    ForwardRef(std::nullptr_t) {}
    ForwardRef(T* p) : id_(Ref<T>(p).id()) {}
    ForwardRef(const Ref<T>& r) : id_(r.id()) {}

    // What it points at as a plain component; needs no definition of T.
    Component* component() const { return static_cast<Component*>(Entity::Lookup(id_)); }
    T* get() const { return ref().get(); }
    T* operator->() const { return get(); }
    Ref<T> ref() const { return Ref<T>::FromId(id_); }
    operator Ref<T>() const { return ref(); }
    explicit operator bool() const { return Entity::Lookup(id_) != nullptr; }
    bool operator==(const ForwardRef& o) const { return id_ == o.id_; }
    EntityId id() const { return id_; }
    void reset() { id_ = {}; }
    static ForwardRef FromId(EntityId id) {
        ForwardRef r;
        r.id_ = id;
        return r;
    }

    // The registered type, or none when nothing registers that name.
    static const TypeInfo* Type() { return TypeRegistry::Get().Find(ForwardName<T>::kName); }
    // The first component of that type on `o` (kinds derived from it count).
    static ForwardRef On(const GameObject* o) {
        const TypeInfo* type = Type();
        if (!o || !type) return {};
        for (const auto& c : o->components())
            if (c->type() && c->type()->IsA(type)) return FromId(c->entityId());
        return {};
    }

private:
    EntityId id_;
};

template <class T>
struct Codec<ForwardRef<T>> {
    static bool Read(const json& j, ForwardRef<T>& v, LoadContext& c) {
        static_assert(sizeof(ForwardRef<T>) == sizeof(EntityId));
        const TypeInfo* type = ForwardRef<T>::Type();
        if (!type) return ReadFailType(c, ForwardName<T>::kName, j);  // a name nothing registers
        return ReadRef(c, j, reinterpret_cast<EntityId*>(&v), type, false, false);
    }
    // As Ref<T>: by the object's name and the component's type, never by slot.
    static void Hash(const ForwardRef<T>& v, Hasher& h) {
        Component* e = v.component();
        h.I32(e ? 1 : 0);
        if (!e) return;
        h.Str(e->gameObject() ? e->gameObject()->name() : std::string());
        h.Str(e->TypeName());
    }
    static void Remap(ForwardRef<T>& v, const RemapTable& m) { v = ForwardRef<T>::FromId(Remapped(m, v.id())); }
    static json Dump(const ForwardRef<T>& v) {
        if (Component* e = v.component()) return e->gameObject() ? e->gameObject()->name() : std::string();
        return nullptr;
    }
};

}  // namespace pd
