// The type registry: every component, data asset and record type declares its
// fields, bindable operations and named routines once, beside its class. The
// content loader, template copies, state hashing and dumps all read these
// declarations, so no class writes its own parsing.
//
//   PD_COMPONENT(PlayerController, Behaviour) {
//       t.Field("forwardSpeed", &PlayerController::forwardSpeed);
//       t.Op("StartMove", &PlayerController::StartMove);
//   }
#pragma once
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <glm/gtc/quaternion.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <glm/vec4.hpp>
#include <nlohmann/json.hpp>

#include "platform/object.h"

namespace pd {

using json = nlohmann::json;
class Routine;
class LoadContext;
class Asset;

// FNV-1a 64 over the canonical game state.
class Hasher {
public:
    void Bytes(const void* p, size_t n) {
        auto* b = static_cast<const unsigned char*>(p);
        for (size_t i = 0; i < n; ++i) {
            h_ ^= b[i];
            h_ *= 1099511628211ULL;
        }
    }
    void U64(uint64_t v) { Bytes(&v, sizeof v); }
    void I32(int32_t v) { Bytes(&v, sizeof v); }
    void F32(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        Bytes(&bits, sizeof bits);
    }
    void Str(std::string_view s) {
        U64(s.size());
        Bytes(s.data(), s.size());
    }
    uint64_t value() const { return h_; }
    std::string Hex() const;

private:
    uint64_t h_ = 14695981039346656037ULL;
};

// Old id -> new id, for references inside a template copy.
using RemapTable = std::unordered_map<uint32_t, EntityId>;  // keyed by old slot
inline EntityId Remapped(const RemapTable& m, EntityId id) {
    auto it = m.find(id.slot);
    return (it != m.end() && id) ? it->second : id;
}

// ---------------------------------------------------------------- enums
struct EnumInfo {
    std::string name;
    std::vector<std::string> names;  // value i is names[i]; "" where no value has that number
    int Find(std::string_view n) const {
        if (n.empty()) return -1;
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == n) return static_cast<int>(i);
        return -1;
    }
    bool Has(int64_t v) const { return v >= 0 && v < static_cast<int64_t>(names.size()) && !names[v].empty(); }
    std::string_view Name(int v) const { return Has(v) ? std::string_view(names[v]) : ""; }
    std::string List() const;  // "A, B, C"
};
EnumInfo MakeEnumInfo(const char* name, const char* commaSeparated);

template <class E>
struct EnumTraits;  // specialised by PD_ENUM

template <class E> concept RegisteredEnum = std::is_enum_v<E> && requires { EnumTraits<E>::Info(); };

template <RegisteredEnum E>
std::string_view EnumName(E v) {
    return EnumTraits<E>::Info().Name(static_cast<int>(v));
}

// Declares an enum whose values are numbered from 0 in the order given (a value
// may set its number, "Name = 20", and the ones after it count on from there),
// with their names available to content, logs and saved keys. Use inside namespace pd.
#define PD_ENUM(E, ...)                                                  \
    enum class E { __VA_ARGS__ };                                        \
    template <>                                                          \
    struct EnumTraits<E> {                                               \
        static const EnumInfo& Info() {                                  \
            static const EnumInfo info = MakeEnumInfo(#E, #__VA_ARGS__); \
            return info;                                                 \
        }                                                                \
    };

// ---------------------------------------------------------------- values for bindable operations
struct Value {
    enum class Kind { None, Bool, Int, Float, String, Object, Vec3 };
    Kind kind = Kind::None;
    bool b = false;
    int i = 0;
    float f = 0.f;
    std::string s;
    EntityId obj;
    glm::vec3 v{0.f};
};

enum class ParamKind { None, Bool, Int, Float, String, Object, Vec3, Enum };
const char* ParamKindName(ParamKind k);

template <class A>
struct ParamOf;
template <>
struct ParamOf<void> {
    static constexpr ParamKind kind = ParamKind::None;
};
template <>
struct ParamOf<bool> {
    static constexpr ParamKind kind = ParamKind::Bool;
};
template <>
struct ParamOf<int> {
    static constexpr ParamKind kind = ParamKind::Int;
};
template <>
struct ParamOf<float> {
    static constexpr ParamKind kind = ParamKind::Float;
};
template <>
struct ParamOf<std::string> {
    static constexpr ParamKind kind = ParamKind::String;
};
template <>
struct ParamOf<GameObject*> {
    static constexpr ParamKind kind = ParamKind::Object;
};
template <>
struct ParamOf<glm::vec3> {
    static constexpr ParamKind kind = ParamKind::Vec3;
};
template <RegisteredEnum E>
struct ParamOf<E> {
    static constexpr ParamKind kind = ParamKind::Enum;
};

template <class A>
A FromValue(const Value& v) {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, bool>) return v.b;
    else if constexpr (std::is_same_v<D, int>) return v.i;
    else if constexpr (std::is_same_v<D, float>) return v.f;
    else if constexpr (std::is_same_v<D, std::string>) return v.s;
    else if constexpr (std::is_same_v<D, GameObject*>) return static_cast<GameObject*>(Entity::Lookup(v.obj));
    else if constexpr (std::is_same_v<D, glm::vec3>) return v.v;
    else if constexpr (std::is_enum_v<D>) return static_cast<D>(v.i);
}

template <class A>
void ToValue(Value& out, const A& a) {
    using D = std::decay_t<A>;
    if constexpr (std::is_same_v<D, bool>) {
        out.kind = Value::Kind::Bool;
        out.b = a;
    } else if constexpr (std::is_same_v<D, int>) {
        out.kind = Value::Kind::Int;
        out.i = a;
    } else if constexpr (std::is_same_v<D, float>) {
        out.kind = Value::Kind::Float;
        out.f = a;
    } else if constexpr (std::is_same_v<D, std::string>) {
        out.kind = Value::Kind::String;
        out.s = a;
    } else if constexpr (std::is_pointer_v<D>) {
        out.kind = Value::Kind::Object;
        out.obj = a ? static_cast<const Entity*>(a)->entityId() : EntityId{};
    } else if constexpr (std::is_same_v<D, glm::vec3>) {
        out.kind = Value::Kind::Vec3;
        out.v = a;
    } else if constexpr (std::is_enum_v<D>) {
        out.kind = Value::Kind::Int;
        out.i = static_cast<int>(a);
    }
}

struct OpInfo {
    std::string name;
    ParamKind param = ParamKind::None;
    const EnumInfo* enumInfo = nullptr;
    std::function<void(Entity*, const Value&)> call;
};

struct RoutineInfo {
    std::string name;
    std::function<Routine(Entity*)> start;
};

// ---------------------------------------------------------------- fields
// A field is scene data (loaded from content, hashed, dumped, remapped in
// template copies) or state: a value the game sets while it plays, hashed,
// dumped and remapped like the others but never read from content.
template <class H>
struct FieldT {
    std::string name;
    bool state = false;
    std::function<bool(H*, const json&, LoadContext&)> read;
    std::function<void(const H*, Hasher&)> hash;
    std::function<void(H*, const RemapTable&)> remap;
    std::function<json(const H*)> dump;
};
using Field = FieldT<Entity>;
using StructField = FieldT<void>;

// A static member that is game state (a lock shared by every instance, the
// single instance of a type): hashed once per state hash, and put back to the
// value it had at registration whenever a Runtime is made.
struct StaticInfo {
    std::string name;  // "Type.member"
    std::function<void(Hasher&)> hash;
    std::function<json()> dump;
    std::function<void()> reset;
};

struct TypeInfo {
    std::string name;
    const TypeInfo* base = nullptr;  // resolved once every type has registered
    const std::type_info* baseId = nullptr;
    bool isComponent = false;
    bool isAsset = false;
    bool isAbstract = false;
    std::string file;  // the source file that registers it
    // Which per-frame call points the class overrides; the runtime only walks
    // behaviours that have something to do there.
    bool hasUpdate = true, hasFixedUpdate = true, hasLateUpdate = true;
    std::function<std::unique_ptr<Entity>()> create;
    std::function<std::unique_ptr<Entity>(const Entity&)> clone;
    std::vector<Field> fields;  // scene data and state, in registration order
    std::vector<OpInfo> ops;
    std::vector<RoutineInfo> routines;
    std::vector<StaticInfo> statics;

    // A field content may set (state fields are not found).
    const Field* FindField(std::string_view n) const;
    // A state field, for tests and tools.
    const Field* FindStateField(std::string_view n) const;
    const OpInfo* FindOp(std::string_view n) const;
    const RoutineInfo* FindRoutine(std::string_view n) const;
    bool IsA(const TypeInfo* other) const;
    template <class F>
    void ForEachField(F&& f) const {
        if (base) base->ForEachField(f);
        for (const auto& fi : fields) f(fi);
    }
};

class TypeRegistry {
public:
    static TypeRegistry& Get();
    const TypeInfo* Find(std::string_view name) const;
    TypeInfo& Add(std::string name);
    std::vector<const TypeInfo*> All() const;
    // Links every type to its base; static registration order across files is unknown.
    void Resolve();

private:
    std::vector<std::unique_ptr<TypeInfo>> types_;
};

// ---------------------------------------------------------------- codecs
// Codec<T>: Read (with its own type checks, no exceptions), Hash, Remap, Dump.
template <class T, class Enable = void>
struct Codec;

// A record type nested in fields: declares `static void Describe(pd::StructBuilder<T>&)`.
template <class T>
class StructBuilder;
template <class T> concept Described = requires(StructBuilder<T>& b) { T::Describe(b); };

template <class T>
const std::vector<StructField>& StructFields();

// Read helpers implemented by the loader (content.cpp).
bool ReadFailType(LoadContext& ctx, const char* expected, const json& got);
bool ReadRef(LoadContext& ctx, const json& j, EntityId* out, const TypeInfo* componentType, bool wantObject,
             bool wantAsset);
const TypeInfo* TypeOf(const std::type_info& ti);  // registered type of a C++ class
void BindTypeId(const std::type_info& ti, const TypeInfo* info);

template <>
struct Codec<bool> {
    static bool Read(const json& j, bool& v, LoadContext& c) {
        if (!j.is_boolean()) return ReadFailType(c, "true or false", j);
        v = j.get<bool>();
        return true;
    }
    static void Hash(const bool& v, Hasher& h) { h.I32(v ? 1 : 0); }
    static json Dump(const bool& v) { return v; }
};
template <>
struct Codec<int> {
    static bool Read(const json& j, int& v, LoadContext& c) {
        if (!j.is_number_integer()) return ReadFailType(c, "an integer", j);
        auto x = j.get<int64_t>();
        if (x < INT32_MIN || x > INT32_MAX) return ReadFailType(c, "a 32-bit integer", j);
        v = static_cast<int>(x);
        return true;
    }
    static void Hash(const int& v, Hasher& h) { h.I32(v); }
    static json Dump(const int& v) { return v; }
};
template <>
struct Codec<float> {
    static bool Read(const json& j, float& v, LoadContext& c) {
        if (!j.is_number()) return ReadFailType(c, "a number", j);
        v = j.get<float>();
        return true;
    }
    static void Hash(const float& v, Hasher& h) { h.F32(v); }
    static json Dump(const float& v) { return v; }
};
template <>
struct Codec<std::string> {
    static bool Read(const json& j, std::string& v, LoadContext& c) {
        if (!j.is_string()) return ReadFailType(c, "a text", j);
        v = j.get<std::string>();
        return true;
    }
    static void Hash(const std::string& v, Hasher& h) { h.Str(v); }
    static json Dump(const std::string& v) { return v; }
};
template <int N>
struct VecCodec {
    template <class V>
    static bool Read(const json& j, V& v, LoadContext& c) {
        if (!j.is_array() || j.size() != N)
            return ReadFailType(c, N == 2 ? "[x, y]" : N == 3 ? "[x, y, z]" : "[x, y, z, w]", j);
        for (int i = 0; i < N; ++i) {
            if (!j[i].is_number()) return ReadFailType(c, "numbers in the list", j);
            v[i] = j[i].template get<float>();
        }
        return true;
    }
    template <class V>
    static void Hash(const V& v, Hasher& h) {
        for (int i = 0; i < N; ++i) h.F32(v[i]);
    }
    template <class V>
    static json Dump(const V& v) {
        json a = json::array();
        for (int i = 0; i < N; ++i) a.push_back(v[i]);
        return a;
    }
};
template <>
struct Codec<glm::vec2> : VecCodec<2> {};
template <>
struct Codec<glm::vec3> : VecCodec<3> {};
// Colours and other 4-vectors: [r, g, b], [r, g, b, a] or "#rrggbb" / "#rrggbbaa".
template <>
struct Codec<glm::vec4> {
    static bool Read(const json& j, glm::vec4& v, LoadContext& c);
    static void Hash(const glm::vec4& v, Hasher& h) { VecCodec<4>::Hash(v, h); }
    static json Dump(const glm::vec4& v) { return VecCodec<4>::Dump(v); }
};
// Rotations are written as Euler angles in degrees.
template <>
struct Codec<glm::quat> {
    static bool Read(const json& j, glm::quat& q, LoadContext& c) {
        glm::vec3 e;
        if (!VecCodec<3>::Read(j, e, c)) return false;
        q = EulerToQuat(e);
        return true;
    }
    static void Hash(const glm::quat& q, Hasher& h) {
        h.F32(q.x);
        h.F32(q.y);
        h.F32(q.z);
        h.F32(q.w);
    }
    static json Dump(const glm::quat& q) { return VecCodec<3>::Dump(QuatToEuler(q)); }
};
template <RegisteredEnum E>
struct Codec<E> {
    static bool Read(const json& j, E& v, LoadContext& c) {
        const EnumInfo& info = EnumTraits<E>::Info();
        if (j.is_string()) {
            int i = info.Find(j.get<std::string>());
            if (i >= 0) {
                v = static_cast<E>(i);
                return true;
            }
        } else if (j.is_number_integer()) {
            auto i = j.get<int64_t>();
            if (info.Has(i)) {
                v = static_cast<E>(i);
                return true;
            }
        }
        std::string expected = "one of " + info.name + " (" + info.List() + ")";
        return ReadFailType(c, expected.c_str(), j);
    }
    static void Hash(const E& v, Hasher& h) { h.I32(static_cast<int>(v)); }
    static json Dump(const E& v) { return std::string(EnumName(v)); }
};
template <class T>
struct Codec<std::vector<T>> {
    static bool Read(const json& j, std::vector<T>& v, LoadContext& c) {
        if (!j.is_array()) return ReadFailType(c, "a list", j);
        // Sized first: deferred references point into the elements.
        v.clear();
        v.resize(j.size());
        for (size_t i = 0; i < j.size(); ++i)
            if (!Codec<T>::Read(j[i], v[i], c)) return false;
        return true;
    }
    static void Hash(const std::vector<T>& v, Hasher& h) {
        h.U64(v.size());
        for (const auto& e : v) Codec<T>::Hash(e, h);
    }
    static void Remap(std::vector<T>& v, const RemapTable& m) {
        if constexpr (requires(T & e) { Codec<T>::Remap(e, m); })
            for (auto& e : v) Codec<T>::Remap(e, m);
    }
    static json Dump(const std::vector<T>& v) {
        json a = json::array();
        for (const auto& e : v) a.push_back(Codec<T>::Dump(e));
        return a;
    }
};
// A pair is written as a two-element list.
template <class A, class B>
struct Codec<std::pair<A, B>> {
    static bool Read(const json& j, std::pair<A, B>& v, LoadContext& c) {
        if (!j.is_array() || j.size() != 2) return ReadFailType(c, "a list of two", j);
        return Codec<A>::Read(j[0], v.first, c) && Codec<B>::Read(j[1], v.second, c);
    }
    static void Hash(const std::pair<A, B>& v, Hasher& h) {
        Codec<A>::Hash(v.first, h);
        Codec<B>::Hash(v.second, h);
    }
    static void Remap(std::pair<A, B>& v, const RemapTable& m) {
        if constexpr (requires(A & a) { Codec<A>::Remap(a, m); }) Codec<A>::Remap(v.first, m);
        if constexpr (requires(B & b) { Codec<B>::Remap(b, m); }) Codec<B>::Remap(v.second, m);
    }
    static json Dump(const std::pair<A, B>& v) {
        return json::array({Codec<A>::Dump(v.first), Codec<B>::Dump(v.second)});
    }
};
// References: {"ref": "Path/To/Object"} (optionally "component"), {"template": name},
// {"asset": name}, or null.
template <class T>
struct Codec<Ref<T>> {
    static bool Read(const json& j, Ref<T>& v, LoadContext& c) {
        EntityId* slot = reinterpret_cast<EntityId*>(&v);
        static_assert(sizeof(Ref<T>) == sizeof(EntityId));
        if constexpr (std::is_same_v<T, GameObject>) return ReadRef(c, j, slot, nullptr, true, false);
        else if constexpr (std::is_base_of_v<Component, T>) return ReadRef(c, j, slot, TypeOf(typeid(T)), false, false);
        else return ReadRef(c, j, slot, TypeOf(typeid(T)), false, true);
    }
    // By what it points at, never by slot numbers, which depend on the
    // process's history: the same game hashes the same in every run.
    static void Hash(const Ref<T>& v, Hasher& h) {
        T* e = v.get();
        h.I32(e ? 1 : 0);
        if (!e) return;
        if constexpr (std::is_same_v<T, GameObject>) h.Str(e->name());
        else if constexpr (std::is_base_of_v<Component, T>) {
            h.Str(e->gameObject() ? e->gameObject()->name() : std::string());
            h.Str(e->TypeName());
        } else h.Str(e->assetName());
    }
    static void Remap(Ref<T>& v, const RemapTable& m) { v = Ref<T>::FromId(Remapped(m, v.id())); }
    static json Dump(const Ref<T>& v) {
        if (auto* e = v.get()) {
            if constexpr (std::is_same_v<T, GameObject>) return e->name();
            else if constexpr (std::is_base_of_v<Component, T>)
                return e->gameObject() ? e->gameObject()->name() : std::string();
            else return true;
        }
        return nullptr;
    }
};
bool ReadStructObject(const json& j, void* obj, const std::vector<StructField>& fields, const char* typeName,
                      LoadContext& c);
template <Described T>
struct Codec<T> {
    static bool Read(const json& j, T& v, LoadContext& c) {
        return ReadStructObject(j, &v, StructFields<T>(), typeid(T).name(), c);
    }
    static void Hash(const T& v, Hasher& h) {
        for (const auto& f : StructFields<T>()) f.hash(&v, h);
    }
    static void Remap(T& v, const RemapTable& m) {
        for (const auto& f : StructFields<T>())
            if (f.remap) f.remap(&v, m);
    }
    static json Dump(const T& v) {
        json o = json::object();
        for (const auto& f : StructFields<T>()) o[f.name] = f.dump(&v);
        return o;
    }
};

template <class Holder, class T, class M>
void FillField(FieldT<Holder>& f, M T::*member) {
    auto self = [](auto* h) { return static_cast<T*>(h); };
    auto cself = [](auto* h) { return static_cast<const T*>(h); };
    f.read = [member, self](Holder* h, const json& j, LoadContext& c) {
        return Codec<M>::Read(j, self(h)->*member, c);
    };
    f.hash = [member, cself](const Holder* h, Hasher& hs) { Codec<M>::Hash(cself(h)->*member, hs); };
    if constexpr (requires(M & m, const RemapTable& t) { Codec<M>::Remap(m, t); })
        f.remap = [member, self](Holder* h, const RemapTable& t) { Codec<M>::Remap(self(h)->*member, t); };
    f.dump = [member, cself](const Holder* h) { return Codec<M>::Dump(cself(h)->*member); };
}

template <class T>
class StructBuilder {
public:
    explicit StructBuilder(std::vector<StructField>& out) : out_(out) {}
    template <class C, class M>
    StructBuilder& Field(std::string name, M C::*member) {
        StructField f;
        f.name = std::move(name);
        FillField<void, T>(f, static_cast<M T::*>(member));
        out_.push_back(std::move(f));
        return *this;
    }

private:
    std::vector<StructField>& out_;
};

template <class T>
const std::vector<StructField>& StructFields() {
    static const std::vector<StructField> fields = [] {
        std::vector<StructField> v;
        StructBuilder<T> b(v);
        T::Describe(b);
        return v;
    }();
    return fields;
}

// ---------------------------------------------------------------- component/asset builder
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}
    template <class C, class M>
    TypeBuilder& Field(std::string name, M C::*member) {
        Field_ f;
        f.name = std::move(name);
        FillField<Entity, T>(f, static_cast<M T::*>(member));
        info_.fields.push_back(std::move(f));
        return *this;
    }
    // A working value the game sets while it plays: hashed and dumped, not
    // loaded (content naming it is told the field is unknown).
    template <class C, class M>
    TypeBuilder& State(std::string name, M C::*member) {
        Field(std::move(name), member);
        info_.fields.back().state = true;
        info_.fields.back().read = nullptr;
        return *this;
    }
    // A static member that is game state; see StaticInfo.
    template <class M>
    TypeBuilder& Static(std::string name, M* variable) {
        StaticInfo s;
        s.name = info_.name + "." + name;
        s.hash = [variable](Hasher& h) { Codec<M>::Hash(*variable, h); };
        s.dump = [variable] { return Codec<M>::Dump(*variable); };
        s.reset = [variable, initial = M(*variable)] { *variable = initial; };
        info_.statics.push_back(std::move(s));
        return *this;
    }
    // A bindable operation: no parameter or one of bool, int, float, text,
    // scene object, vector or a registered enum.
    template <class C>
    TypeBuilder& Op(std::string name, void (C::*fn)()) {
        OpInfo op;
        op.name = std::move(name);
        op.param = ParamKind::None;
        op.call = [fn](Entity* e, const Value&) { (static_cast<T*>(e)->*fn)(); };
        info_.ops.push_back(std::move(op));
        return *this;
    }
    template <class C, class A>
    TypeBuilder& Op(std::string name, void (C::*fn)(A)) {
        using D = std::decay_t<A>;
        OpInfo op;
        op.name = std::move(name);
        op.param = ParamOf<D>::kind;
        if constexpr (std::is_enum_v<D>) op.enumInfo = &EnumTraits<D>::Info();
        op.call = [fn](Entity* e, const Value& v) { (static_cast<T*>(e)->*fn)(FromValue<D>(v)); };
        info_.ops.push_back(std::move(op));
        return *this;
    }
    // A routine that can be started and stopped by name.
    template <class C>
    TypeBuilder& RoutineOp(std::string name, Routine (C::*fn)()) {
        RoutineInfo r;
        r.name = std::move(name);
        r.start = [fn](Entity* e) { return (static_cast<T*>(e)->*fn)(); };
        info_.routines.push_back(std::move(r));
        return *this;
    }

private:
    using Field_ = pd::Field;
    TypeInfo& info_;
};

template <class T, class Base>
bool RegisterType(const char* name, void (*describe)(TypeBuilder<T>&), const char* file = "") {
    TypeInfo& info = TypeRegistry::Get().Add(name);
    info.file = file;
    if constexpr (!std::is_same_v<Base, void>) info.baseId = &typeid(Base);
    info.isComponent = std::is_base_of_v<Component, T>;
    info.isAsset = std::is_base_of_v<Asset, T>;
    info.isAbstract = std::is_abstract_v<T>;
    if constexpr (!std::is_abstract_v<T>) {
        info.create = [] { return std::unique_ptr<Entity>(new T()); };
        info.clone = [](const Entity& e) { return std::unique_ptr<Entity>(new T(static_cast<const T&>(e))); };
    }
    if constexpr (std::is_base_of_v<Behaviour, T>) {
        // An inherited call point has the base's member type.
        info.hasUpdate = !std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>;
        info.hasFixedUpdate = !std::is_same_v<decltype(&T::FixedUpdate), void (Behaviour::*)()>;
        info.hasLateUpdate = !std::is_same_v<decltype(&T::LateUpdate), void (Behaviour::*)()>;
    }
    BindTypeId(typeid(T), &info);
    TypeBuilder<T> b(info);
    if (describe) describe(b);
    return true;
}

// The description has external linkage inside namespace pd, so a class that
// registers private working values can befriend it (PD_REGISTRY_FRIEND).
#define PD_TYPE_IMPL(T, BASE, VAR)                                                                                    \
    void pd_describe_##T(pd::TypeBuilder<T>& VAR);                                                                    \
    [[maybe_unused]] static const bool pd_registered_##T = pd::RegisterType<T, BASE>(#T, &pd_describe_##T, __FILE__); \
    void pd_describe_##T([[maybe_unused]] pd::TypeBuilder<T>& VAR)

// Registers a component (behaviours included) or a data asset type; the body
// declares fields and operations on `t`. Bases must be registered first, which
// holds for bases registered in platform/ and for bases in the same file.
#define PD_COMPONENT(T, BASE) PD_TYPE_IMPL(T, BASE, t)
#define PD_ASSET(T, BASE) PD_TYPE_IMPL(T, BASE, t)

// Data assets: records shared by reference by every object that names them, kept
// for the whole app run (a scene reload keeps their in-memory values).
class Asset : public Entity {
public:
    const std::string& assetName() const { return name_; }
    const TypeInfo* type() const { return type_; }

private:
    friend class Content;
    std::string name_;
    const TypeInfo* type_ = nullptr;
};

}  // namespace pd
