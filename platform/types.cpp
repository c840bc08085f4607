/*
 * Stores the registered types and answers lookups by name or by C++ type id, and also parses enum
 * lists and reads colours from JSON. Registration adds a TypeInfo to the registry and binds its
 * type id in a separate map. Resolve then uses that map to turn each stored base id into a base
 * pointer. It has to run before inherited members are looked up, because the Find methods and IsA
 * climb those pointers and until then see just the type itself.
 */
#include "platform/types.h"

#include <cstdio>
#include <map>
#include <typeindex>

#include "platform/content.h"

namespace pd {

// Zero-padded to 16 digits, so the text has the same width for every hash; the 17th byte holds the
// terminator.
std::string Hasher::Hex() const {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h_));
    return buf;
}

// Splits the text of the enum's value list so that names[i] belongs to value i. "A, B = 20, C"
// gives A 0, B 20 and C 21, with empty strings in slots 1 to 19, which EnumInfo::Has reports as no
// value.
EnumInfo MakeEnumInfo(const char* name, const char* list) {
    EnumInfo info;
    info.name = name;
    std::string cur;
    int next = 0;
    for (const char* p = list;; ++p) {
        // The terminator ends a name just as a comma does, so the last one is stored before the
        // loop breaks.
        if (*p == ',' || *p == '\0') {
            if (!cur.empty()) {
                const size_t eq = cur.find('=');
                if (eq != std::string::npos) {
                    next = std::stoi(cur.substr(eq + 1));
                    cur.resize(eq);
                }
                if (static_cast<int>(info.names.size()) <= next) info.names.resize(static_cast<size_t>(next) + 1);
                info.names[static_cast<size_t>(next++)] = cur;
            }
            cur.clear();
            if (*p == '\0') break;
        } else if (*p != ' ' && *p != '\n' && *p != '\t') {
            cur += *p;
        }
    }
    return info;
}

std::string EnumInfo::List() const {
    std::string out;
    for (const auto& n : names)
        if (!n.empty()) out += (out.empty() ? "" : ", ") + n;
    return out;
}

const char* ParamKindName(ParamKind k) {
    switch (k) {
        case ParamKind::None: return "nothing";
        case ParamKind::Bool: return "a bool";
        case ParamKind::Int: return "an integer";
        case ParamKind::Float: return "a number";
        case ParamKind::String: return "a text";
        case ParamKind::Object: return "a scene object";
        case ParamKind::Vec3: return "a vector";
        case ParamKind::Enum: return "an enum value";
    }
    return "?";
}

// ---------------------------------------------------------------- registry
TypeRegistry& TypeRegistry::Get() {
    // Built on first call, so types registering during static initialisation find it ready
    // whatever the file order.
    static TypeRegistry r;
    return r;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    for (const auto& t : types_)
        if (t->name == name) return t.get();
    return nullptr;
}

TypeInfo& TypeRegistry::Add(std::string name) {
    // Each TypeInfo has its own allocation, so pointers kept in the type id map and in base links
    // stay valid as the vector grows.
    types_.push_back(std::make_unique<TypeInfo>());
    types_.back()->name = std::move(name);
    return *types_.back();
}

std::vector<const TypeInfo*> TypeRegistry::All() const {
    std::vector<const TypeInfo*> v;
    for (const auto& t : types_) v.push_back(t.get());
    return v;
}

namespace {
std::map<std::type_index, const TypeInfo*>& TypeIds() {
    static std::map<std::type_index, const TypeInfo*> m;
    return m;
}
}  // namespace

void BindTypeId(const std::type_info& ti, const TypeInfo* info) { TypeIds()[std::type_index(ti)] = info; }

const TypeInfo* TypeOf(const std::type_info& ti) {
    auto& m = TypeIds();
    auto it = m.find(std::type_index(ti));
    return it == m.end() ? nullptr : it->second;
}

void TypeRegistry::Resolve() {
    for (auto& t : types_) {
        // A base that isn't registered leaves the pointer null, and lookups stop there.
        if (t->baseId && !t->base) t->base = TypeOf(*t->baseId);
        if (t->base) {
            t->isComponent = t->isComponent || t->base->isComponent;
            t->isAsset = t->isAsset || t->base->isAsset;
        }
    }
}

const Field* TypeInfo::FindField(std::string_view n) const {
    // A state field with this name is passed over and the search goes on into the base.
    for (const auto& f : fields)
        if (f.name == n && !f.state) return &f;
    return base ? base->FindField(n) : nullptr;
}
const Field* TypeInfo::FindStateField(std::string_view n) const {
    for (const auto& f : fields)
        if (f.name == n && f.state) return &f;
    return base ? base->FindStateField(n) : nullptr;
}
const OpInfo* TypeInfo::FindOp(std::string_view n) const {
    for (const auto& o : ops)
        if (o.name == n) return &o;
    return base ? base->FindOp(n) : nullptr;
}
const RoutineInfo* TypeInfo::FindRoutine(std::string_view n) const {
    for (const auto& r : routines)
        if (r.name == n) return &r;
    return base ? base->FindRoutine(n) : nullptr;
}
bool TypeInfo::IsA(const TypeInfo* other) const {
    for (const TypeInfo* t = this; t; t = t->base)
        if (t == other) return true;
    return false;
}

// ---------------------------------------------------------------- codecs
namespace {
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

bool Codec<glm::vec4>::Read(const json& j, glm::vec4& v, LoadContext& c) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            // Alpha starts at 1 for the six-digit form: "#ff8000" reads as (1, 128/255, 0, 1).
            float ch[4] = {0, 0, 0, 1};
            bool ok = true;
            for (size_t i = 0; i + 1 < s.size(); i += 2) {
                int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
                if (hi < 0 || lo < 0) ok = false;
                else ch[i / 2] = static_cast<float>(hi * 16 + lo) / 255.f;
            }
            // The target is written only once every digit has parsed, so a bad string leaves it
            // unchanged.
            if (ok) {
                v = glm::vec4(ch[0], ch[1], ch[2], ch[3]);
                return true;
            }
        }
        return ReadFailType(c, "a colour \"#rrggbb\", \"#rrggbbaa\" or [r, g, b, a]", j);
    }
    if (j.is_array() && j.size() == 3) {
        glm::vec3 rgb{0.f};
        if (!VecCodec<3>::Read(j, rgb, c)) return false;
        v = glm::vec4(rgb, 1.f);
        return true;
    }
    return VecCodec<4>::Read(j, v, c);
}

}  // namespace pd
