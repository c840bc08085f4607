// Events: parameterless or with one argument. Listeners bound in scene data
// (target behaviour + operation name) are called first, in authored order, then
// runtime listeners in the order added. Each raise works on the listeners as
// they were when it began, so a listener may add or remove listeners; nothing
// is copied or allocated per raise.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/types.h"

namespace pd {

// A listener bound in scene data.
struct PersistentCall {
    enum class Pass : uint8_t { None, EventArg, Constant };
    EntityId target;
    std::string targetPath;  // for messages and dumps
    std::string method;
    const OpInfo* op = nullptr;
    Pass pass = Pass::None;
    Value constant;
};

using ListenerId = uint32_t;

class EventBase {
public:
    std::vector<PersistentCall>& persistent() { return persistent_; }
    const std::vector<PersistentCall>& persistent() const { return persistent_; }

protected:
    EventBase() = default;
    // A copy (template copies) keeps the scene-bound listeners only.
    EventBase(const EventBase& o) : persistent_(o.persistent_) {}
    EventBase& operator=(const EventBase& o) {
        persistent_ = o.persistent_;
        return *this;
    }
    void CallPersistent(const Value& arg) const;

    std::vector<PersistentCall> persistent_;
    uint64_t serial_ = 0;  // bumped by every change of the runtime list
    uint32_t nextId_ = 1;
    int raising_ = 0;
    bool dirty_ = false;
};

template <class... A>
class Event : public EventBase {
    static_assert(sizeof...(A) <= 1, "events carry at most one argument");

public:
    using Fn = std::function<void(A...)>;
    Event() = default;
    Event(const Event& o) : EventBase(o) {}
    Event& operator=(const Event& o) {
        EventBase::operator=(o);
        return *this;
    }

    ListenerId AddListener(Fn fn) {
        ListenerId id = nextId_++;
        if (spare_.empty()) {
            listeners_.push_back(std::make_unique<Listener>(Listener{id, ++serial_, kNever, std::move(fn)}));
        } else {
            listeners_.push_back(std::move(spare_.back()));
            spare_.pop_back();
            *listeners_.back() = Listener{id, ++serial_, kNever, std::move(fn)};
        }
        return id;
    }
    // Room for `more` runtime listeners on top of the current ones, so adding
    // them in play allocates nothing; removed listeners leave their room behind.
    void ReserveListeners(size_t more) {
        const size_t live = listeners_.size();
        listeners_.reserve(live + more);
        spare_.reserve(live + more);
        while (spare_.size() < more) spare_.push_back(std::make_unique<Listener>());
    }
    void RemoveListener(ListenerId id) {
        for (auto& l : listeners_)
            if (l->id == id && l->removed == kNever) l->removed = ++serial_;
        Compact();
    }
    // Removes the listeners added at run time; scene-bound ones stay.
    void RemoveAllListeners() {
        uint64_t s = ++serial_;
        for (auto& l : listeners_)
            if (l->removed == kNever) l->removed = s;
        Compact();
    }
    size_t RuntimeListenerCount() const {
        size_t n = 0;
        for (auto& l : listeners_) n += l->removed == kNever;
        return n;
    }

    void Invoke(A... a) {
        if (!persistent_.empty()) {
            Value v;
            if constexpr (sizeof...(A) == 1) (ToValue(v, a), ...);
            CallPersistent(v);
        }
        const uint64_t snapshot = serial_;
        const size_t n = listeners_.size();
        ++raising_;
        for (size_t i = 0; i < n; ++i) {
            // Seen by this raise: added before it began, not removed before it began.
            // Held by pointer: adding a listener may move the list, never the listener.
            Listener* l = listeners_[i].get();
            if (l->added > snapshot || l->removed <= snapshot) continue;
            l->fn(a...);
        }
        --raising_;
        Compact();
    }

private:
    static constexpr uint64_t kNever = ~uint64_t{0};
    struct Listener {
        ListenerId id;
        uint64_t added;
        uint64_t removed;
        Fn fn;
    };
    void Compact() {
        if (raising_ > 0) return;
        size_t w = 0;
        for (size_t i = 0; i < listeners_.size(); ++i) {
            if (listeners_[i]->removed == kNever) {
                if (w != i) listeners_[w] = std::move(listeners_[i]);
                ++w;
            } else if (spare_.size() < spare_.capacity()) {
                listeners_[i]->fn = nullptr;  // lets go of what it captured
                spare_.push_back(std::move(listeners_[i]));
            }
        }
        listeners_.resize(w);
    }
    std::vector<std::unique_ptr<Listener>> listeners_;
    std::vector<std::unique_ptr<Listener>> spare_;  // kept for later listeners, up to the room reserved
};

// Scene data binds events as a list of calls:
//   [{"target": "Pen", "component": "ObjectStackController", "method": "OnPlayerEnter"},
//    {"target": "Door", "component": "Gate", "method": "SetOpen", "arg": true}]
bool ReadPersistentCalls(const json& j, std::vector<PersistentCall>& out, ParamKind eventArg, LoadContext& c);
json DumpPersistentCalls(const std::vector<PersistentCall>& calls);

template <class... A>
struct Codec<Event<A...>> {
    static constexpr ParamKind ArgKind() {
        if constexpr (sizeof...(A) == 0) return ParamKind::None;
        else return (ParamOf<std::decay_t<A>>::kind, ...);
    }
    static bool Read(const json& j, Event<A...>& e, LoadContext& c) {
        return ReadPersistentCalls(j, e.persistent(), ArgKind(), c);
    }
    static void Hash(const Event<A...>& e, Hasher& h) { h.U64(e.persistent().size()); }
    static void Remap(Event<A...>& e, const RemapTable& m) {
        for (auto& p : e.persistent()) p.target = Remapped(m, p.target);
    }
    static json Dump(const Event<A...>& e) { return DumpPersistentCalls(e.persistent()); }
};

}  // namespace pd
