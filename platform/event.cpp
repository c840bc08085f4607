/*
 * Turns the listener lists written in scene data into calls that an event can raise.
 * ReadPersistentCalls checks the shape of each entry and queues a deferred reference, since the
 * target may not exist yet. When that reference is resolved, its check finds the operation on the
 * target and settles whether it gets nothing, the event's argument or a constant. CallPersistent
 * later walks the finished list on each raise.
 */
#include "platform/event.h"

#include "platform/content.h"
#include "platform/log.h"

namespace pd {

void EventBase::CallPersistent(const Value& arg) const {
    // Index loop: a listener may not add persistent calls, but stay safe anyway.
    for (size_t i = 0; i < persistent_.size(); ++i) {
        const PersistentCall& p = persistent_[i];
        Entity* target = Entity::Lookup(p.target);
        if (!target || !p.op) continue;  // target gone: skipped
        switch (p.pass) {
            case PersistentCall::Pass::None: p.op->call(target, Value{}); break;
            case PersistentCall::Pass::EventArg: p.op->call(target, arg); break;
            case PersistentCall::Pass::Constant: p.op->call(target, p.constant); break;
        }
    }
}

namespace {
// Reads "arg" as the type the operation takes, not the type the JSON suggests: 2 is accepted for a
// float operation, while 2.0 is refused for an integer one.
bool ReadConstant(const json& j, ParamKind kind, const EnumInfo* en, Value& v, LoadContext& c) {
    switch (kind) {
        case ParamKind::Bool:
            if (!j.is_boolean()) return ReadFailType(c, "true or false for \"arg\"", j);
            v.kind = Value::Kind::Bool;
            v.b = j.get<bool>();
            return true;
        case ParamKind::Int:
            if (!j.is_number_integer()) return ReadFailType(c, "an integer for \"arg\"", j);
            v.kind = Value::Kind::Int;
            v.i = j.get<int>();
            return true;
        case ParamKind::Float:
            if (!j.is_number()) return ReadFailType(c, "a number for \"arg\"", j);
            v.kind = Value::Kind::Float;
            v.f = j.get<float>();
            return true;
        case ParamKind::String:
            if (!j.is_string()) return ReadFailType(c, "a text for \"arg\"", j);
            v.kind = Value::Kind::String;
            v.s = j.get<std::string>();
            return true;
        case ParamKind::Vec3: {
            if (!Codec<glm::vec3>::Read(j, v.v, c)) return false;
            v.kind = Value::Kind::Vec3;
            return true;
        }
        case ParamKind::Enum: {
            // Stays -1 when the value is neither text nor an integer, so the test below refuses it
            // along with negative numbers.
            int i = -1;
            if (j.is_string() && en) i = en->Find(j.get<std::string>());
            else if (j.is_number_integer()) i = j.get<int>();
            if (i < 0 || (en && !en->Has(i)))
                return ReadFailType(
                    c, ("a value of " + (en ? en->name : std::string("the enum")) + " for \"arg\"").c_str(), j);
            // Enums are stored as plain integers, the same kind an Int argument gets.
            v.kind = Value::Kind::Int;
            v.i = i;
            return true;
        }
        case ParamKind::Object: return c.Fail("a scene object cannot be given as a constant \"arg\"");
        // An "arg" for an operation that takes none is accepted without being read.
        case ParamKind::None: return true;
    }
    return false;
}
}  // namespace

bool ReadPersistentCalls(const json& j, std::vector<PersistentCall>& out, ParamKind eventArg, LoadContext& c) {
    if (!j.is_array()) return ReadFailType(c, "a list of calls", j);
    out.clear();
    // Sized once, before the loop: the deferred entries keep pointers to these elements, so the
    // list must not be resized or destroyed until they are resolved.
    out.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) {
        const json& e = j[i];
        if (!e.is_object() || !e.contains("target") || !e["target"].is_string() || !e.contains("method") ||
            !e["method"].is_string())
            return ReadFailType(c, "a call {\"target\": path, \"component\": type, \"method\": name}", e);
        // A misspelt key such as "args" fails the load rather than being ignored.
        for (auto it = e.begin(); it != e.end(); ++it)
            if (it.key() != "target" && it.key() != "component" && it.key() != "method" && it.key() != "arg")
                return c.Fail("unknown key \"" + it.key() + "\" in a call (expected target, component, method, arg)");
        PersistentCall& p = out[i];
        p.targetPath = e["target"].get<std::string>();
        p.method = e["method"].get<std::string>();
        std::string compName =
            e.contains("component") && e["component"].is_string() ? e["component"].get<std::string>() : "";
        json arg = e.contains("arg") ? e["arg"] : json();
        bool hasArg = e.contains("arg");
        LoadContext::Deferred d;
        d.path = p.targetPath;
        d.componentName = compName;
        d.wantObject = false;
        d.out = &p.target;
        // Copied now because c moves on to other fields before the reference is resolved, and a
        // later error must still name this place.
        d.file = c.file;
        d.objectPath = c.objectPath;
        d.component = c.component;
        d.field = c.field;
        d.method = p.method;
        d.base = c.templateRoots.empty() ? nullptr : c.templateRoots.back();
        PersistentCall* pp = &p;
        // Holds arg by value, as the parsed JSON may be gone when this runs. The cast to Component
        // below relies on wantObject being false.
        d.then = [pp, eventArg, hasArg, arg](Entity* target, LoadContext& ctx) {
            auto* comp = static_cast<Component*>(target);
            const TypeInfo* ti = comp->type();
            const OpInfo* op = ti ? ti->FindOp(pp->method) : nullptr;
            if (!op)
                return ctx.Fail("\"" + comp->TypeName() + "\" on \"" + pp->targetPath + "\" has no operation \"" +
                                pp->method + "\"");
            pp->op = op;
            // A constant is settled first, so it also fits operations whose parameter does not
            // match the event's.
            if (hasArg) {
                pp->pass = PersistentCall::Pass::Constant;
                return ReadConstant(arg, op->param, op->enumInfo, pp->constant, ctx);
            }
            if (op->param == ParamKind::None) {
                pp->pass = PersistentCall::Pass::None;
                return true;
            }
            // Int and enum stand in for each other; no other conversion is made, so an integer
            // event bound to a float operation fails unless the call gives a constant.
            bool compatible = op->param == eventArg || (op->param == ParamKind::Enum && eventArg == ParamKind::Int) ||
                              (op->param == ParamKind::Int && eventArg == ParamKind::Enum);
            if (!compatible)
                return ctx.Fail("operation \"" + pp->method + "\" takes " + ParamKindName(op->param) +
                                " but the event passes " + ParamKindName(eventArg) + " (give a constant \"arg\")");
            pp->pass = PersistentCall::Pass::EventArg;
            return true;
        };
        c.deferred.push_back(std::move(d));
    }
    return true;
}

json DumpPersistentCalls(const std::vector<PersistentCall>& calls) {
    json a = json::array();
    for (const auto& p : calls) a.push_back({{"target", p.targetPath}, {"method", p.method}});
    return a;
}

}  // namespace pd
