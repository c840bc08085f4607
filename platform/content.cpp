/*
 * Turns the JSON files under content/ into build settings, scenes, templates and data assets. A
 * scene goes from ReadScene to BuildObject, which calls itself for children, merges placed
 * templates and passes each component to ReadComponent. ReadRef loads assets and templates on the
 * spot but queues references to scene objects, which ResolveDeferred fills in once the whole tree
 * exists. A LoadContext travels through these calls with the current place in the file, the first
 * error and the stacks of templates being placed. Loaded templates and assets are cached by name
 * and shared, and layer names come from build_, so LoadBuild has to run before files that use
 * them.
 */
#include "platform/content.h"

#include <fstream>
#include <new>
#include <sstream>
#include <unordered_map>

#include "platform/arena.h"
#include "platform/log.h"

namespace pd {

namespace {
std::string Short(const json& j) {
    std::string s = j.dump();
    // Keeps error messages to one short line: 37 characters plus the dots make exactly 40.
    if (s.size() > 40) s = s.substr(0, 37) + "...";
    return s;
}
// Two component descriptions (objects) of one type: both name the same type, or
// neither names one. A "type" that is not a string matches nothing (reading it fails later).
bool SameType(const json& a, const json& b) {
    // Returns false when the type is unusable and otherwise leaves the name in out, empty when
    // there is none. Two descriptions without a type therefore compare equal, while a malformed
    // type equals nothing, not even an identical one.
    auto type = [](const json& x, std::string& out) {
        out.clear();
        if (!x.contains("type")) return true;
        if (!x["type"].is_string()) return false;
        out = x["type"].get<std::string>();
        return true;
    };
    std::string ta, tb;
    return type(a, ta) && type(b, tb) && ta == tb;
}
bool IsOneOf(const std::string& k, std::initializer_list<const char*> keys) {
    for (const char* x : keys)
        if (k == x) return true;
    return false;
}

// Builds the document like the library does, but stops at the first value
// nested deeper than the limit: copying, dumping and loading walk values
// recursively, so a deep one would overflow the stack.
class DepthLimitedSax {
public:
    // The false turns off exceptions in the library's builder, so bad input ends in a false return
    // that ParseJson can report. The builder writes straight into out, which must outlive this
    // object.
    explicit DepthLimitedSax(json& out) : dom_(out, false) {}
    bool tooDeep = false;

    bool null() { return dom_.null(); }
    bool boolean(bool v) { return dom_.boolean(v); }
    bool number_integer(json::number_integer_t v) { return dom_.number_integer(v); }
    bool number_unsigned(json::number_unsigned_t v) { return dom_.number_unsigned(v); }
    bool number_float(json::number_float_t v, const json::string_t& s) { return dom_.number_float(v, s); }
    bool string(json::string_t& v) { return dom_.string(v); }
    bool binary(json::binary_t& v) { return dom_.binary(v); }
    bool key(json::string_t& v) { return dom_.key(v); }
    // The depth is counted before the builder sees the container, so one level too many stops the
    // parse with nothing allocated for it. Returning false from any handler ends the parse.
    bool start_object(std::size_t n) { return Deeper() && dom_.start_object(n); }
    bool end_object() { return --depth_, dom_.end_object(); }
    bool start_array(std::size_t n) { return Deeper() && dom_.start_array(n); }
    bool end_array() { return --depth_, dom_.end_array(); }
    template <class E>
    bool parse_error(std::size_t at, const std::string& token, const E& e) {
        return dom_.parse_error(at, token, e);
    }

private:
    // Counts open containers, not values: a bare number is depth 0 and [[1]] reaches 2. The flag
    // lets ParseJson tell a document that is too deep from one that is malformed, since both end
    // as a failed parse.
    bool Deeper() {
        if (++depth_ <= kMaxJsonDepth) return true;
        tooDeep = true;
        return false;
    }
    nlohmann::detail::json_sax_dom_parser<json> dom_;
    int depth_ = 0;
};

std::unordered_map<std::string, int>& CountLimits() {
    // Built on first use, so a limit declared while another file's static objects are being
    // initialized finds the map ready.
    static std::unordered_map<std::string, int> limits;  // "Type.field" -> largest count
    return limits;
}
}  // namespace

bool ParseJson(std::string_view text, json& out, std::string* why) {
    out = json();
    DepthLimitedSax sax(out);
    // The last two arguments ask for strict input, where text after the document is an error, and
    // for comments to be rejected. Files carry notes under a "comment" key instead.
    if (json::sax_parse(text, &sax, json::input_format_t::json, true, false)) return true;
    // A failed parse can leave a half-built document in out, so it is reset to null before the
    // caller sees it.
    out = json();
    if (why)
        *why = sax.tooDeep ? "nested more than " + std::to_string(kMaxJsonDepth) + " levels deep" : "not valid JSON";
    return false;
}

bool DeclareCountLimit(const char* type, const char* field, int max) {
    // A second declaration for the same type and field replaces the first. The constant true
    // returned lets a call serve as the initializer of a static variable.
    CountLimits()[std::string(type) + "." + field] = max;
    return true;
}

int CountLimit(std::string_view type, std::string_view field) {
    const auto& limits = CountLimits();
    auto it = limits.find(std::string(type) + "." + std::string(field));
    // -1 means no limit was declared; 0 is a real limit that allows no items at all, so callers
    // test for a negative value.
    return it == limits.end() ? -1 : it->second;
}

// ---------------------------------------------------------------- context
bool LoadContext::Fail(const std::string& what) {
    if (!error_.empty()) return false;  // the first problem is the one reported
    // Builds the message from the outside in and leaves out parts not set. A scene gives, for
    // example: content/a.json: object "Root/Eye", component Camera, field "zoom": unknown field.
    // The false returned lets a reader report and give up in one statement.
    std::string where = file;
    if (!objectPath.empty()) where += ": object \"" + objectPath + "\"";
    if (!component.empty()) where += ", component " + component;
    if (!field.empty()) where += ", field \"" + field + "\"";
    error_ = where + ": " + what;
    return false;
}

bool ReadFailType(LoadContext& ctx, const char* expected, const json& got) {
    return ctx.Fail(std::string("expected ") + expected + ", got " + Short(got));
}

namespace {
// A bounded count of the type (or of one of its bases), as read from `v`.
bool CheckCount(const TypeInfo* info, const std::string& field, const json& v, LoadContext& c) {
    // Walks from the type towards its bases, so a limit declared for a base also covers the types
    // derived from it, and the nearest declaration decides. A type with no limit anywhere on the
    // way accepts the value.
    for (const TypeInfo* t = info; t; t = t->base) {
        const int max = CountLimit(t->name, field);
        if (max < 0) continue;
        // Looks at the JSON value rather than the stored field, so a number the field's reader
        // would have narrowed is still judged as written. 3.0 is a floating-point value to the
        // library and is refused even where 3 is allowed.
        if (v.is_number_integer() && v.get<int64_t>() >= 0 && v.get<int64_t>() <= max) return true;
        return ReadFailType(c, ("a count from 0 to " + std::to_string(max)).c_str(), v);
    }
    return true;
}
}  // namespace

bool ReadStructObject(const json& j, void* obj, const std::vector<StructField>& fields, const char*, LoadContext& c) {
    if (!j.is_object()) return ReadFailType(c, "an object of fields", j);
    // Nested structs extend the field name as they go: key "count" inside field "wave" is reported
    // as "wave.count". The outer name is put back only on success, because after a failure the
    // message is already fixed. Members the JSON leaves out keep the values they had.
    std::string outer = c.field;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const StructField* f = nullptr;
        for (const auto& x : fields)
            if (x.name == it.key()) f = &x;
        c.field = outer + "." + it.key();
        if (!f) return c.Fail("unknown field");
        if (!f->read(obj, it.value(), c)) return false;
    }
    c.field = outer;
    return true;
}

bool ReadRef(LoadContext& c, const json& j, EntityId* out, const TypeInfo* componentType, bool wantObject,
             bool wantAsset) {
    // An explicit null clears the reference, which lets an instance undo a reference its template
    // sets.
    if (j.is_null()) {
        *out = {};
        return true;
    }
    if (!j.is_object() || j.size() == 0) {
        if (wantAsset) return ReadFailType(c, "{\"asset\": name} or null", j);
        return ReadFailType(c, wantObject ? "{\"ref\": path}, {\"template\": name} or null" : "{\"ref\": path} or null",
                            j);
    }
    // In an asset field componentType holds the asset type wanted. The asset is loaded here,
    // through the cache, so its id is known at once and nothing is queued.
    if (wantAsset) {
        if (!j.contains("asset") || !j["asset"].is_string()) return ReadFailType(c, "{\"asset\": name}", j);
        std::string err;
        Asset* a = c.content ? c.content->GetAsset(j["asset"].get<std::string>(), &err) : nullptr;
        if (!a) return c.Fail(err);
        // An asset with no type fails this test as well, and the message then shows "?" in place
        // of a type name.
        if (componentType && !(a->type() && a->type()->IsA(componentType)))
            return c.Fail("asset \"" + j["asset"].get<std::string>() + "\" is a " +
                          (a->type() ? a->type()->name : std::string("?")) + ", expected a " + componentType->name);
        *out = a->entityId();
        return true;
    }
    // A template is loaded on its own, apart from the tree being built, so its id can be stored
    // right away. The field receives the shared template object, not a placed copy of it.
    if (j.contains("template")) {
        if (!wantObject) return c.Fail("a template can only fill a scene-object field");
        if (!j["template"].is_string()) return ReadFailType(c, "{\"template\": name}", j);
        std::string err;
        GameObject* t = c.content ? c.content->Template(j["template"].get<std::string>(), &err) : nullptr;
        if (!t) return c.Fail(err);
        *out = t->entityId();
        return true;
    }
    if (!j.contains("ref") || !j["ref"].is_string()) return ReadFailType(c, "{\"ref\": path}", j);
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!IsOneOf(it.key(), {"ref", "component"})) return c.Fail("unknown key \"" + it.key() + "\" in a reference");
    // The target may come later in the file, so the lookup waits for ResolveDeferred. The place in
    // the file is copied because the context will have moved on by then. Only the address of the
    // field is kept, so whatever holds it must stay where it is until the queue is resolved.
    LoadContext::Deferred d;
    d.path = j["ref"].get<std::string>();
    if (j.contains("component")) {
        if (!j["component"].is_string()) return ReadFailType(c, "a component type name", j["component"]);
        d.componentName = j["component"].get<std::string>();
    }
    d.componentType = componentType;
    d.wantObject = wantObject;
    d.out = out;
    d.file = c.file;
    d.objectPath = c.objectPath;
    d.component = c.component;
    d.field = c.field;
    // The innermost placed template is the starting point for the path. Extra children an instance
    // adds are built while that root is still on the stack, so their paths start there too.
    d.base = c.templateRoots.empty() ? nullptr : c.templateRoots.back();
    c.deferred.push_back(std::move(d));
    return true;
}

bool Content::ResolveDeferred(LoadContext& ctx) {
    for (auto& d : ctx.deferred) {
        // Restores the place where the reference was written, so a failure names that field and
        // not the last one the loader read.
        ctx.objectPath = d.objectPath;
        ctx.component = d.component;
        ctx.field = d.field;
        // Inside a placed template, paths start at its root; then the file's own.
        GameObject* o = nullptr;
        // In a placed template "Gun" first means a child of that template's root; only when it has
        // none is the file's own lookup tried. "." or an empty path is the root itself.
        if (d.base) o = (d.path == "." || d.path.empty()) ? d.base : d.base->Find(d.path);
        if (!o && ctx.findObject) o = ctx.findObject(d.path);
        if (!o) return ctx.Fail("no object at path \"" + d.path + "\"");
        if (d.wantObject) {
            *d.out = o->entityId();
            continue;
        }
        Component* found = nullptr;
        const TypeInfo* named = nullptr;
        if (!d.componentName.empty()) {
            named = TypeRegistry::Get().Find(d.componentName);
            if (!named) return ctx.Fail("unknown component type \"" + d.componentName + "\"");
        }
        // Takes the first component, in the order they were added, that passes every filter set:
        // the type named in the file, the type the field demands, and the method when neither type
        // is given. Both type tests accept derived types.
        for (auto& comp : o->components()) {
            const TypeInfo* t = comp->type();
            if (!t) continue;
            if (named && !t->IsA(named)) continue;
            if (d.componentType && !t->IsA(d.componentType)) continue;
            // An event target without a type: the first component with the method.
            if (!named && !d.componentType && !d.method.empty() && !t->FindOp(d.method)) continue;
            found = comp.get();
            break;
        }
        if (!found) {
            if (!named && !d.componentType && !d.method.empty())
                return ctx.Fail("object \"" + d.path + "\" has no component with an operation \"" + d.method + "\"");
            std::string want = named ? named->name : d.componentType ? d.componentType->name : "component";
            return ctx.Fail("object \"" + d.path + "\" has no " + want);
        }
        *d.out = found->entityId();
        // The follow-up step runs after the id is stored and can still reject the component; a
        // false from it ends the whole load.
        if (d.then && !d.then(found, ctx)) return false;
    }
    ctx.deferred.clear();
    return true;
}

// ---------------------------------------------------------------- files
Content::Content(std::string root) : root_(std::move(root)) {}
Content::~Content() = default;

std::string Content::Resolve(const std::string& path) const {
    // Absolute paths bypass the root; all others are taken below it, or used as they are when the
    // root is empty.
    if (!path.empty() && path[0] == '/') return path;
    return root_.empty() ? path : root_ + "/" + path;
}

bool Content::ReadJson(const std::string& path, json& out, std::string* error) const {
    std::ifstream in(Resolve(path), std::ios::binary);
    if (!in) {
        if (error) *error = path + ": cannot be read (missing or not permitted)";
        return false;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    std::string why;
    if (ParseJson(ss.str(), out, &why)) return true;
    if (error) *error = path + ": " + why;
    return false;
}

int BuildInfo::LayerByName(std::string_view name) const {
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i] == name) return static_cast<int>(i);
    return -1;
}

bool Content::LoadBuild(std::string* error) {
    // Everything is collected in a local BuildInfo and moved into build_ at the very end, so a
    // file that fails halfway leaves the earlier settings as they were.
    json j;
    if (!ReadJson("content/build.json", j, error)) return false;
    LoadContext c;
    c.file = "content/build.json";
    BuildInfo b;
    if (!j.is_object()) return (void)ReadFailType(c, "an object", j), (*error = c.error()), false;
    if (!j.contains("scenes") || !j["scenes"].is_array() || j["scenes"].empty()) {
        c.field = "scenes";
        ReadFailType(c, "a list of scene files by build index", j.value("scenes", json()));
        *error = c.error();
        return false;
    }
    for (const auto& s : j["scenes"]) {
        SceneEntry e;
        c.field = "scenes";
        // An entry is either a bare path or an object that can also set loadFrames; without it the
        // default in SceneEntry stands. Order in the list matters, because a scene's position is
        // its build index.
        if (s.is_string()) e.path = s.get<std::string>();
        else if (s.is_object() && s.contains("path") && s["path"].is_string()) {
            e.path = s["path"].get<std::string>();
            if (s.contains("loadFrames")) {
                if (!s["loadFrames"].is_number_integer() || s["loadFrames"].get<int>() < 1) {
                    ReadFailType(c, "loadFrames as a whole number of frames >= 1", s["loadFrames"]);
                    *error = c.error();
                    return false;
                }
                e.loadFrames = s["loadFrames"].get<int>();
            }
        } else {
            ReadFailType(c, "a scene path or {\"path\": ..., \"loadFrames\": n}", s);
            *error = c.error();
            return false;
        }
        b.scenes.push_back(e);
    }
    if (j.contains("layers")) {
        c.field = "layers";
        // The limit follows from the matrix, where each layer is one bit of a 32-bit mask. Too
        // long a list is reported here only if the reader has not already recorded an error of its
        // own.
        if (!Codec<std::vector<std::string>>::Read(j["layers"], b.layers, c) || b.layers.size() > 32) {
            if (!c.failed()) c.Fail("at most 32 layers");
            *error = c.error();
            return false;
        }
    }
    if (b.layers.empty()) b.layers.push_back("Default");
    // Each row is a mask of the layers that one pairs with, bit o standing for layer o. All bits
    // start set, so without a layerMatrix in the file everything pairs with everything.
    b.layerMatrix.assign(32, 0xffffffffu);
    if (j.contains("layerMatrix")) {
        // {"Dino": ["Player", "Dino"], ...}: a layer listed pairs only with those named.
        c.field = "layerMatrix";
        const json& m = j["layerMatrix"];
        if (!m.is_object()) {
            ReadFailType(c, "an object of layer -> list of layers it pairs with", m);
            *error = c.error();
            return false;
        }
        // All listed rows are cleared before any bit is set. The next loop also writes into the
        // rows of other listed layers, and clearing as it went would wipe pairs that were already
        // entered.
        for (auto it = m.begin(); it != m.end(); ++it) {
            int a = b.LayerByName(it.key());
            if (a < 0 || !it.value().is_array()) {
                c.Fail(a < 0 ? "unknown layer \"" + it.key() + "\""
                             : "expected a list of layer names for \"" + it.key() + "\"");
                *error = c.error();
                return false;
            }
            b.layerMatrix[a] = 0;
        }
        for (auto it = m.begin(); it != m.end(); ++it) {
            int a = b.LayerByName(it.key());
            for (const auto& other : it.value()) {
                int o = other.is_string() ? b.LayerByName(other.get<std::string>()) : -1;
                if (o < 0) {
                    c.Fail("unknown layer " + Short(other) + " in the list of \"" + it.key() + "\"");
                    *error = c.error();
                    return false;
                }
                b.layerMatrix[a] |= 1u << o;
                // Pairing is symmetric; a layer not listed keeps pairing with all.
                if (m.contains(b.layers[o])) b.layerMatrix[o] |= 1u << a;
            }
        }
        // Makes the matrix symmetric by removing pairs that one side refuses. Take Default 0,
        // Player 1, Dino 2 and {"Dino": ["Player"]}: Dino's row is only bit 1, so Default loses
        // bit 2 while Player keeps it. Dino does not pair with itself either, as it is not in its
        // own list.
        for (int a = 0; a < 32; ++a)
            for (int o = 0; o < 32; ++o)
                if (!(b.layerMatrix[a] & (1u << o))) b.layerMatrix[o] &= ~(1u << a);
    }
    b.extra = j;
    build_ = std::move(b);
    return true;
}

// ---------------------------------------------------------------- objects
bool Content::ExpandTemplate(json& j, LoadContext& c) {
    std::vector<std::string>& chain = c.placing;
    c.field = "template";
    if (!j["template"].is_string()) return ReadFailType(c, "a template name", j["template"]);
    std::string tname = j["template"].get<std::string>();
    // Two lists are checked because a cycle can close in two ways. placing holds the templates
    // being placed in this context; loadingTemplates_ holds those being loaded by Template(),
    // which starts a fresh context for each file.
    for (const auto& n : chain)
        if (n == tname) return c.Fail("template \"" + tname + "\" places itself");
    for (const auto& n : loadingTemplates_)
        if (n == tname) return c.Fail("template \"" + tname + "\" places itself");
    if (chain.size() > 16) return c.Fail("templates placed more than 16 deep");
    // Not popped here: BuildObject cuts the list back when the object is finished. The name has to
    // stay while the children are built, so that a template placing itself further down its own
    // tree is caught.
    chain.push_back(tname);
    json base;
    std::string err;
    if (!ReadJson("content/templates/" + tname + ".json", base, &err)) return c.Fail(err);
    if (!base.is_object()) return c.Fail("template \"" + tname + "\" is not an object description");
    // A template may itself be a placed template.
    if (base.contains("template") && !ExpandTemplate(base, c)) return false;
    if (!base.contains("name")) base["name"] = tname;
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (it.key() == "template") continue;
        if (it.key() == "components" && it.value().is_array() && base.contains("components") &&
            base["components"].is_array()) {
            for (const auto& comp : it.value()) {
                bool merged = false;
                // Fields are merged one by one into the first component of the same type. A
                // template's {"type": "A", "x": 1, "y": 2} with an instance's {"type": "A", "x":
                // 5} gives x 5 and y 2. A component with no match is appended, and later entries
                // of its type then merge into that one.
                for (auto& bc : base["components"])
                    if (comp.is_object() && bc.is_object() && SameType(comp, bc)) {
                        for (auto f = comp.begin(); f != comp.end(); ++f) bc[f.key()] = f.value();
                        merged = true;
                        break;
                    }
                if (!merged) base["components"].push_back(comp);
            }
        } else if (it.key() == "children" && it.value().is_array() && base.contains("children") &&
                   base["children"].is_array()) {
            // BuildObject strips an instance's children before calling, so this joins the lists of
            // a template and the template it places in turn.
            for (const auto& ch : it.value()) base["children"].push_back(ch);
        } else {
            base[it.key()] = it.value();
        }
    }
    // The result replaces the description and no longer has a "template" key, so BuildObject can
    // treat it like an object written out in full.
    j = std::move(base);
    c.field.clear();
    return true;
}

bool Content::ReadComponent(const json& j, GameObject* go, LoadContext& c) {
    c.component.clear();
    c.field.clear();
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
        return ReadFailType(c, "a component {\"type\": name, fields...}", j);
    std::string typeName = j["type"].get<std::string>();
    const TypeInfo* info = TypeRegistry::Get().Find(typeName);
    c.component = typeName;
    if (!info || !info->isComponent) return c.Fail("unknown component type");
    if (!info->create) return c.Fail("an abstract type cannot be added");
    // The component is added before its fields are read, so fields the file leaves out keep their
    // defaults. After a failure it stays on the object, and the caller discards the whole tree.
    Component* comp = go->AddComponentByName(typeName);
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& key = it.key();
        if (key == "type" || key == "comment") continue;
        c.field = key;
        // The enabled flag is not a registered field, so it is handled apart. On a component that
        // is not a Behaviour the key falls through and is an unknown field, unless the type
        // declares one.
        if (key == "enabled" && comp->IsBehaviour() && !info->FindField(key)) {  // a declared field wins
            if (!it.value().is_boolean()) return ReadFailType(c, "true or false", it.value());
            static_cast<Behaviour*>(comp)->SetEnabled(it.value().get<bool>());
            continue;
        }
        const Field* f = info->FindField(key);
        if (!f) return c.Fail("unknown field");
        if (!f->read(comp, it.value(), c) || !CheckCount(info, key, it.value(), c)) return false;
    }
    c.field.clear();
    return true;
}

GameObject* Content::BuildObject(const json& jIn, const std::string& path, LoadContext& c,
                                 std::vector<std::unique_ptr<GameObject>>& objects) {
    // Sets the place for error messages afresh, since the previous sibling or the parent's last
    // component may have left its own there.
    c.objectPath = path;
    c.component.clear();
    c.field.clear();
    if (!jIn.is_object()) return (void)ReadFailType(c, "an object description", jIn), nullptr;

    // An instance of a template: the template's description with this one's
    // values on top (transform, name, flags, component fields by type, extra children).
    // Only a placed template's own values are copied; children are read where
    // they are, so a deep tree costs its size, not its size times its depth.
    bool placed = jIn.contains("template");
    const size_t placingDepth = c.placing.size();
    // Restores the list on every way out, including the early returns. Without it a template
    // placed twice side by side would look like one that places itself.
    struct PopPlacing {
        LoadContext& c;
        size_t depth;
        ~PopPlacing() { c.placing.resize(depth); }
    } popPlacing{c, placingDepth};
    json expanded;
    if (placed) {
        for (auto it = jIn.begin(); it != jIn.end(); ++it)
            if (it.key() != "children") expanded[it.key()] = it.value();
        if (!ExpandTemplate(expanded, c)) return nullptr;
    }
    const json& j = placed ? expanded : jIn;

    // Unknown keys are an error, so a misspelt one is reported instead of being silently ignored.
    // "template" is missing from the list because expansion has already removed it.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!IsOneOf(it.key(), {"name", "tag", "layer", "active", "position", "rotation", "scale", "components",
                                "children", "comment"}))
            return (void)c.Fail("unknown key \"" + it.key() +
                                "\" (expected name, tag, layer, active, position, rotation, scale, components, "
                                "children, template)"),
                   nullptr;

    auto owned = std::make_unique<GameObject>("GameObject");
    GameObject* go = owned.get();
    // The flat list owns every object of the tree; parent and child links are plain pointers. When
    // this function fails it leaves the objects made so far in the list, and the caller clears it.
    objects.push_back(std::move(owned));
    // Pushed before the components are read, because ReadRef takes the top of this stack as the
    // start of their paths. The guard below pops it once the children are done.
    if (placed) c.templateRoots.push_back(go);
    struct PopRoot {
        LoadContext& c;
        bool on;
        ~PopRoot() {
            if (on) c.templateRoots.pop_back();
        }
    } popRoot{c, placed};
    if (j.contains("name")) {
        c.field = "name";
        std::string n;
        if (!Codec<std::string>::Read(j["name"], n, c)) return nullptr;
        go->SetName(n);
    }
    if (j.contains("tag")) {
        c.field = "tag";
        std::string t;
        if (!Codec<std::string>::Read(j["tag"], t, c)) return nullptr;
        go->SetTag(t);
    }
    if (j.contains("layer")) {
        c.field = "layer";
        const json& l = j["layer"];
        int layer = -1;
        if (l.is_string()) layer = build_.LayerByName(l.get<std::string>());
        else if (l.is_number_integer()) layer = l.get<int>();
        // Layers index a 32-bit mask, hence 0 to 31. A name not in build.json leaves -1 and fails
        // here; a number is accepted without needing a name.
        if (layer < 0 || layer > 31) return (void)ReadFailType(c, "a layer name from build.json or 0..31", l), nullptr;
        go->SetLayer(layer);
    }
    if (j.contains("active")) {
        c.field = "active";
        bool a = true;
        if (!Codec<bool>::Read(j["active"], a, c)) return nullptr;
        go->activeSelf_ = a;
    }
    if (j.contains("position")) {
        c.field = "position";
        glm::vec3 p;
        if (!Codec<glm::vec3>::Read(j["position"], p, c)) return nullptr;
        go->SetLocalPosition(p);
    }
    if (j.contains("rotation")) {
        c.field = "rotation";
        glm::quat q;
        if (!Codec<glm::quat>::Read(j["rotation"], q, c)) return nullptr;
        go->SetLocalRotation(q);
    }
    if (j.contains("scale")) {
        c.field = "scale";
        glm::vec3 s(1.f);
        // A single number scales all three axes alike: 2 becomes (2, 2, 2).
        if (j["scale"].is_number()) s = glm::vec3(j["scale"].get<float>());
        else if (!Codec<glm::vec3>::Read(j["scale"], s, c)) return nullptr;
        go->SetLocalScale(s);
    }
    c.field.clear();
    if (j.contains("components")) {
        if (!j["components"].is_array()) {
            c.field = "components";
            return (void)ReadFailType(c, "a list of components", j["components"]), nullptr;
        }
        for (const auto& comp : j["components"]) {
            c.objectPath = path;
            if (!ReadComponent(comp, go, c)) return nullptr;
        }
        c.component.clear();
    }
    // A placed template's children, then the instance's extra ones (or the
    // instance's alone when the template has no list of its own).
    const json* lists[2] = {nullptr, nullptr};
    // When an instance brings children, both lists are walked where they stand instead of being
    // merged, the template's first. An instance without children leaves the second slot empty.
    if (placed && jIn.contains("children")) {
        if (jIn["children"].is_array() && j.contains("children") && j["children"].is_array()) lists[0] = &j["children"];
        lists[1] = &jIn["children"];
    } else if (j.contains("children")) {
        lists[0] = &j["children"];
    }
    for (const json* list : lists) {
        if (!list) continue;
        if (!list->is_array()) {
            c.field = "children";
            return (void)ReadFailType(c, "a list of objects", *list), nullptr;
        }
        for (const auto& ch : *list) {
            // The path uses the child's own name, then the name of its template, then the default,
            // so that errors in unnamed children can still be located.
            std::string name = ch.is_object() && ch.contains("name") && ch["name"].is_string()
                                   ? ch["name"].get<std::string>()
                               : ch.is_object() && ch.contains("template") && ch["template"].is_string()
                                   ? ch["template"].get<std::string>()
                                   : "GameObject";
            GameObject* child = BuildObject(ch, path + "/" + name, c, objects);
            if (!child) return nullptr;
            // Both directions of the link are set by hand and must agree. This comes after the
            // child is complete, so a child that fails is never attached.
            child->parent_ = go;
            go->children_.push_back(child);
        }
    }
    return go;
}

namespace {
GameObject* FindByPath(const std::vector<GameObject*>& roots, std::string_view path) {
    // Without a slash, substr takes the whole path as the first name. For "A/B/C" the root must be
    // called "A" and the rest, "B/C", is searched below it.
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    // Root names need not be unique: if the first root that matches lacks the rest of the path,
    // the search goes on with the next one of that name.
    for (GameObject* r : roots) {
        if (r->name() != first) continue;
        if (slash == std::string_view::npos) return r;
        if (GameObject* o = r->Find(path.substr(slash + 1))) return o;
    }
    return nullptr;
}
}  // namespace

bool Content::ReadScene(const std::string& path, std::vector<std::unique_ptr<GameObject>>& objects,
                        std::vector<GameObject*>& roots, std::string* error) {
#if defined(__cpp_exceptions)
    // Counts are bounded at load, but a file can still ask for more memory than
    // there is; that is one more bad file, not a crash.
    try {
        return ReadSceneChecked(path, objects, roots, error);
    } catch (const std::bad_alloc&) {
        // Objects built so far are destroyed and the root pointers to them dropped.
        // loadingTemplates_ is emptied too, because the exception skipped the pop in Template(),
        // and a name left behind would make the next load report a template that contains itself.
        objects.clear();
        roots.clear();
        loadingTemplates_.clear();
        if (error) *error = path + ": out of memory while loading";
        return false;
    }
#else
    return ReadSceneChecked(path, objects, roots, error);
#endif
}

bool Content::ReadSceneChecked(const std::string& path, std::vector<std::unique_ptr<GameObject>>& objects,
                               std::vector<GameObject*>& roots, std::string* error) {
    json j;
    if (!ReadJson(path, j, error)) return false;
    LoadContext c;
    c.file = path;
    c.content = this;
    // A failed load hands back empty lists, so the caller never sees part of a scene.
    auto fail = [&](const std::string& msg) {
        objects.clear();
        roots.clear();
        if (error) *error = msg;
        return false;
    };
    if (!j.is_object() || !j.contains("objects") || !j["objects"].is_array()) {
        ReadFailType(c, "{\"objects\": [...]}", j.is_object() && j.contains("objects") ? j["objects"] : j);
        return fail(c.error());
    }
    for (auto it = j.begin(); it != j.end(); ++it)
        if (!IsOneOf(it.key(), {"objects", "comment", "name"}))
            return fail(path + ": unknown key \"" + it.key() + "\" (expected objects)");
    for (const auto& o : j["objects"]) {
        std::string name = o.is_object() && o.contains("name") && o["name"].is_string() ? o["name"].get<std::string>()
                           : o.is_object() && o.contains("template") && o["template"].is_string()
                               ? o["template"].get<std::string>()
                               : "GameObject";
        GameObject* go = BuildObject(o, name, c, objects);
        if (!go) return fail(c.error());
        roots.push_back(go);
    }
    // Set once every root is built, and the queue is resolved after that, so an object can refer
    // to one that comes later in the file. Paths start with the name of a root.
    c.findObject = [&roots](const std::string& p) { return FindByPath(roots, p); };
    if (!ResolveDeferred(c)) return fail(c.error());
    return true;
}

GameObject* Content::Template(const std::string& name, std::string* error) {
    auto it = templates_.find(name);
    // A cached template is returned as the same object to every caller. Failures are not stored,
    // so the next request reads the file again.
    if (it != templates_.end()) return it->second.root;
    for (const auto& n : loadingTemplates_)
        if (n == name) {
            if (error) *error = "content/templates/" + name + ".json: the template contains itself";
            return nullptr;
        }
    std::string file = "content/templates/" + name + ".json";
    json j;
    if (!ReadJson(file, j, error)) return nullptr;
    // Added after the file has been read, so the early returns above need no cleanup; from here on
    // both outcomes pass through the pop below.
    loadingTemplates_.push_back(name);
    const arena::LongLived outlivesTheLevel;  // templates live for the whole run
    LoadContext c;
    c.file = file;
    c.content = this;
    TemplateBag bag;
    std::string rootName =
        j.is_object() && j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : name;
    GameObject* root = BuildObject(j, rootName, c, bag.objects);
    if (root) {
        // Inside a template, paths start below its root; "." is the root itself.
        c.findObject = [root](const std::string& p) -> GameObject* {
            if (p == "." || p.empty()) return root;
            return root->Find(p);
        };
        if (!ResolveDeferred(c)) root = nullptr;
    }
    loadingTemplates_.pop_back();
    if (!root) {
        if (error) *error = c.error();
        return nullptr;
    }
    // BuildObject would leave a nameless root as "GameObject", or give it the name of the template
    // it places. Either way the root ends up with this template's own name.
    if (!j.contains("name")) root->SetName(name);
    bag.root = root;
    auto& slot = templates_[name];
    // Moving the bag moves the owning pointers and not the objects, so root and the links inside
    // the tree stay valid. The entry is made only now, when the template is complete.
    slot = std::move(bag);
    return slot.root;
}

Asset* Content::GetAsset(const std::string& name, std::string* error) {
    auto it = assets_.find(name);
    if (it != assets_.end()) return it->second.get();
    std::string file = "content/assets/" + name + ".json";
    json j;
    if (!ReadJson(file, j, error)) return nullptr;
    LoadContext c;
    c.file = file;
    c.content = this;
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
        ReadFailType(c, "{\"type\": asset type, fields...}", j);
        if (error) *error = c.error();
        return nullptr;
    }
    std::string typeName = j["type"].get<std::string>();
    const TypeInfo* info = TypeRegistry::Get().Find(typeName);
    c.component = typeName;
    // The isAsset test is what makes the cast to Asset below valid, and a type without a create
    // function cannot be instantiated.
    if (!info || !info->isAsset || !info->create) {
        c.Fail("unknown data asset type");
        if (error) *error = c.error();
        return nullptr;
    }
    const arena::LongLived outlivesTheLevel;  // data assets live for the whole run
    std::unique_ptr<Entity> e = info->create();
    auto* asset = static_cast<Asset*>(e.get());
    asset->name_ = name;
    asset->type_ = info;
    // Stops at the first problem; the unique_ptr still owns the asset, so a failed one is
    // destroyed on return and never reaches the cache.
    for (auto f = j.begin(); f != j.end(); ++f) {
        if (f.key() == "type" || f.key() == "comment") continue;
        c.field = f.key();
        const Field* fi = info->FindField(f.key());
        if (!fi) {
            c.Fail("unknown field");
            break;
        }
        if (!fi->read(asset, f.value(), c) || !CheckCount(info, f.key(), f.value(), c)) break;
    }
    // Asset and template references are settled while reading, so anything queued points at a
    // scene object. An asset belongs to no scene and has no tree in which to look up such a path.
    if (!c.failed() && !c.deferred.empty()) c.Fail("a data asset cannot refer to scene objects");
    if (c.failed()) {
        if (error) *error = c.error();
        return nullptr;
    }
    e.release();
    auto& slot = assets_[name];
    slot.reset(asset);
    return asset;
}

}  // namespace pd
