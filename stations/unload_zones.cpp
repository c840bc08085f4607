/*
 * Turns a visitor's cargo into coins, one item per hop. An enter handler starts an Unload routine
 * for the visitor; after a short pause the routine calls Step once per item until the visitor has
 * nothing to give, and the exit handler stops it. Step only starts the hop: the item is taken and
 * paid for in the landing callback, which can run after the visitor has left and so checks the
 * cargo again. Both kinds of zone share the display copies, their recorded landing places and Pay.
 */
#include "stations/unload_zones.h"

#include <string_view>

#include "core/resource_manager.h"
#include "platform/haptics.h"
#include "platform/random.h"
#include "platform/tween.h"
#include "platform/types.h"
#include "player/player_stack_controller.h"
#include "player/stacking.h"

namespace pd {

namespace {

// The last kind the carrier holds: the top of its visual stack, or without
// one the kind it took up last that it still carries.
ItemTypes LastCarried(const PlayerStackController& inv) {
    // The map is searched from its newest entry back, skipping kinds whose count has dropped to 0:
    // with A:2 then B:0 the answer is A.
    if (const Stacking* stack = inv.stack.get(); stack && !stack->items.empty()) return stack->items.back();
    for (auto it = inv.itemsinStack.rbegin(); it != inv.itemsinStack.rend(); ++it)
        if (it->second > 0) return it->first;
    return ItemTypes::None;
}

}  // namespace

// ---------------------------------------------------------------- both zones

void UnloadZone::Start() {
    landings_.clear();
    // A null entry still gets a placeholder, so that index i means the same copy in both lists.
    for (const Ref<GameObject>& c : dropObjectTemp) landings_.push_back(c ? c->position() : glm::vec3(0.f));
}

glm::vec3 UnloadZone::Landing(int copy) const {
    const size_t i = static_cast<size_t>(copy);
    if (i < landings_.size()) return landings_[i];
    // Reached when no place was recorded for this index, as before Start has run: the copy's
    // present position serves, or the zone's own without a copy.
    const GameObject* c = i < dropObjectTemp.size() ? dropObjectTemp[i].get() : nullptr;
    return c ? c->position() : gameObject()->position();
}

int UnloadZone::CopyFor(ItemTypes kind) const {
    // The object's name must equal the enum name exactly; of two copies with the same name the
    // first is used.
    const std::string_view name = EnumName(kind);
    for (size_t i = 0; i < dropObjectTemp.size(); ++i)
        if (const GameObject* c = dropObjectTemp[i].get(); c && c->name() == name) return static_cast<int>(i);
    return -1;
}

void UnloadZone::Pay() {
    // The upper bound is exclusive. An item that throws 0 coins still counts as unloaded, and both
    // totals grow even when there is no cash manager to pay.
    const int coins = GameRandom().Range(0, 5);
    ++unloaded;
    coinsThrown += coins;
    if (ResourceManager* cash = ResourceManager::_instance.get())
        cash->StartCoinEffect(gameObject(), coins, coins, CashSource::UnloadZone);
}

void UnloadZone::ShowPopUP() {
    if (GameObject* p = popUp.get()) {
        p->SetActive(true);
        DoScale(p, glm::vec3(0.09f), 0.5f);
    }
}

void UnloadZone::HidePopUP() {
    if (GameObject* p = popUp.get()) {
        Ref<GameObject> ref = p;
        // Deactivated only once it has shrunk, or the shrinking would not be seen. The Ref covers
        // a popup destroyed before the tween ends.
        DoScale(p, glm::vec3(0.f), 0.5f).OnComplete([ref] {
            if (GameObject* o = ref.get()) o->SetActive(false);
        });
    }
}

// ---------------------------------------------------------------- carriers

void GetAllitems::OnPlayerEnterDrop(GameObject* visitor) {
    PlayerStackController* inv = visitor ? visitor->GetComponent<PlayerStackController>() : nullptr;
    if (!inv || inv->totalObjectsStored <= 0) return;
    // Filed under the visitor, which is the key the exit handler uses to stop it.
    runningCoroutines.Replace(visitor, StartCoroutine(Unload(inv)));
}

Routine GetAllitems::Unload(Ref<PlayerStackController> inventory) {
    // A carrier that leaves within this half second unloads nothing. With the default hop time,
    // four items start at 0.5, 1.0, 1.5 and 2.0 seconds and the last lands at about 2.5.
    co_await Wait(0.5f);
    for (;;) {
        PlayerStackController* inv = inventory.get();
        if (!inv || !inv->CanDropObject()) break;
        Step(*inv);
        // The hop lasts as long as this wait and lands first, so the next step
        // sees the item gone.
        co_await Wait(itemMoveTime);
    }
}

void GetAllitems::Step(PlayerStackController& inventory) {
    // The carried kind nearest the top that has a display copy; when none has
    // one, the top kind goes all the same, shown by the first copy.
    int copy = -1;
    ItemTypes kind = ItemTypes::None;
    if (const Stacking* stack = inventory.stack.get())
        for (ItemTypes k : stack->items)
            if (const int c = CopyFor(k); c >= 0) {
                // The list runs from bottom to top and a later match overwrites an earlier one:
                // for A, B, C with copies of A and B only, B is chosen.
                copy = c;
                kind = k;
            }
    if (copy < 0) {
        kind = LastCarried(inventory);
        // With no copies at all the index stays -1, which leaves the model null below.
        copy = dropObjectTemp.empty() ? -1 : 0;
    }

    Ref<GetAllitems> self = this;
    Ref<PlayerStackController> inv = &inventory;
    GameObject* model = copy >= 0 ? dropObjectTemp[static_cast<size_t>(copy)].get() : nullptr;
    Ref<GameObject> modelRef = model;
    // Lands after its visitor has left too, but only takes what is still carried:
    // a kind dropped into a pen in the meantime is neither taken nor paid twice.
    auto land = [self, inv, modelRef, kind] {
        haptics::Medium();
        if (GameObject* m = modelRef.get()) m->SetActive(false);
        GetAllitems* zone = self.get();
        PlayerStackController* carrier = inv.get();
        if (!zone || !carrier) return;
        // With no known kind there is no count to check, so being able to drop anything at all
        // decides.
        const bool carried = kind == ItemTypes::None ? carrier->CanDropObject() : carrier->CountOf(kind) > 0;
        if (!carried) return;
        carrier->RemoveObjects(kind);
        zone->Pay();
    };
    // Nothing to show, but the item is still taken and paid for, after the same time a hop would
    // need.
    if (!model) {
        DelayedCall(itemMoveTime, land, this);
        return;
    }
    // Read before the copy is moved: Landing may fall back to the copy's present position, which
    // the next line changes to the carrier's.
    const glm::vec3 landing = Landing(copy);
    if (Stacking* stack = inventory.stack.get()) model->SetPosition(stack->GetPosition());
    model->SetActive(true);
    DoJump(model, landing, 5.f, 1, itemMoveTime).OnComplete(land);
}

// ---------------------------------------------------------------- the helicopter

void GetItemsHelicopter::OnHelicopterEnterDrop(GameObject* visitor) {
    // Searched upwards too, since the object that enters may be a child of the one holding the
    // station.
    ObjectStackController* station = visitor ? visitor->GetComponentInParent<ObjectStackController>() : nullptr;
    if (!station || !station->CanGiveObject()) return;
    runningCoroutines.Replace(visitor, StartCoroutine(Unload(station)));
}

Routine GetItemsHelicopter::Unload(Ref<ObjectStackController> station) {
    co_await Wait(0.5f);
    for (;;) {
        ObjectStackController* st = station.get();
        if (!st || !st->CanGiveObject()) break;
        Step(*st);
        co_await Wait(itemMoveTime);
    }
}

void GetItemsHelicopter::Step(ObjectStackController& station) {
    int copy = CopyFor(station.ObjectToModify.itemType);
    // A kind without a copy of its own is shown by the first one; with an empty list the bounds
    // check below gives no model.
    if (copy < 0) copy = 0;
    GameObject* model =
        copy < static_cast<int>(dropObjectTemp.size()) ? dropObjectTemp[static_cast<size_t>(copy)].get() : nullptr;
    Ref<GetItemsHelicopter> self = this;
    Ref<ObjectStackController> st = &station;
    Ref<GameObject> modelRef = model;
    auto land = [self, st, modelRef] {
        haptics::Medium();
        if (GameObject* m = modelRef.get()) m->SetActive(false);
        GetItemsHelicopter* zone = self.get();
        ObjectStackController* s = st.get();
        // An empty pile stays empty: a hop that lands late takes nothing.
        if (!zone || !s || s->ObjectToModify.currentStackCount < 0) return;
        // The count is below 0 when the pile is empty, so a count of 0 still gives one item: it
        // goes to -1, and the next landing is turned away above.
        s->ObjectToModify.currentStackCount -= 1;
        zone->Pay();
    };
    if (!model) {
        DelayedCall(itemMoveTime, land, this);
        return;
    }
    model->SetActive(true);
    DoJump(model, Landing(copy), 5.f, 1, itemMoveTime).OnComplete(land);  // a hop in place
}

PD_COMPONENT(UnloadZone, Behaviour) {
    t.Field("itemMoveTime", &UnloadZone::itemMoveTime);
    t.Field("dropObjectTemp", &UnloadZone::dropObjectTemp);
    t.Field("OnObjectAdded", &UnloadZone::OnObjectAdded);
    t.Field("popUp", &UnloadZone::popUp);
    t.State("unloaded", &UnloadZone::unloaded);
    t.State("coinsThrown", &UnloadZone::coinsThrown);
    t.State("landings", &UnloadZone::landings_);
    t.Op("DisableCoroutineWithTransform", &UnloadZone::DisableCoroutineWithTransform);
    t.Op("ShowPopUP", &UnloadZone::ShowPopUP);
    t.Op("HidePopUP", &UnloadZone::HidePopUP);
}
PD_COMPONENT(GetAllitems, UnloadZone) {
    t.Op("OnPlayerEnterDrop", &GetAllitems::OnPlayerEnterDrop);
    t.Op("OnPlayerExitDrop", &GetAllitems::OnPlayerExitDrop);
}
PD_COMPONENT(GetItemsHelicopter, UnloadZone) {
    t.Op("OnHelicopterEnterDrop", &GetItemsHelicopter::OnHelicopterEnterDrop);
    t.Op("OnPlayerExitDrop", &GetItemsHelicopter::OnPlayerExitDrop);
}

}  // namespace pd
