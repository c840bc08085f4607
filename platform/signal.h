// A typed signal: how a lower game folder tells a later one that something
// happened, without naming it. The later folder connects its handler while the
// program starts (a namespace-scope initialiser in its own file), the lower one
// raises the signal. Handlers run in connection order, each with the
// arguments; a handler that starts a routine starts it on the behaviour the
// signal hands it, so the publisher still owns it.
//
//   // stations: raised when a catch lands
//   static Signal<ObjectStackController&>& CatchLanded();
//   // tutorial, at start-up:
//   const bool kConnected = (ObjectStackController::CatchLanded().Connect(...), true);
//
// Keep the handlers independent of each other: the order between files is the
// link order.
#pragma once
#include <functional>
#include <utility>
#include <vector>

namespace pd {

template <class... A>
class Signal {
public:
    using Fn = std::function<void(A...)>;

    void Connect(Fn fn) { handlers_.push_back(std::move(fn)); }
    void Raise(A... a) const {
        for (const auto& h : handlers_) h(a...);
    }
    bool connected() const { return !handlers_.empty(); }

private:
    std::vector<Fn> handlers_;
};

}  // namespace pd
