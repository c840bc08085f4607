// The lasso: one line drawer shared by every station. Its two static flags are
// the lasso lock, so only one station at a time draws the line from the truck.
#pragma once
#include <cstddef>
#include <vector>

#include "platform/effects.h"
#include "platform/object.h"

namespace pd {

using LassoPoints = std::vector<Ref<GameObject>>;

// A station's lasso point list as the drawer sees it: the station's own list,
// not a copy, reached only while that station lives. Once the station is gone
// it reads as empty, so the drawer never touches a dead station's memory.
class LassoPointsRef {
public:
    LassoPointsRef() = default;
    LassoPointsRef(Behaviour* owner, LassoPoints* list) : owner_(owner), list_(owner ? list : nullptr) {}

    LassoPoints* get() const { return owner_ ? list_ : nullptr; }
    bool empty() const { return size() == 0; }
    size_t size() const {
        const LassoPoints* l = get();
        return l ? l->size() : 0;
    }
    bool Contains(const GameObject* o) const;
    // Empties the owner's own list: the station sees its line gone too.
    void clear() const {
        if (LassoPoints* l = get()) l->clear();
    }

private:
    Ref<Behaviour> owner_;
    LassoPoints* list_ = nullptr;
};

class LineRendererController : public Behaviour {
public:
    static Ref<LineRendererController> instance;  // the first one created while none is live
    static bool isPickable;                       // a lasso line is up
    static bool collisonOff;                      // the lasso lock is taken

    Ref<LineRenderer> lr;
    LassoPointsRef points;  // the list last given to SetUpLine

    void Awake() override;
    void Update() override;

    void SetUpLine(LassoPointsRef list);
};

}  // namespace pd
