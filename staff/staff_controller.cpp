#include "staff/staff_controller.h"

#include "platform/log.h"
#include "platform/types.h"
#include "player/player_stack_controller.h"
#include "player/stacking.h"
#include "stations/object_stack_controller.h"

namespace pd {

namespace {

// A staff worker's carry layers follow its visual stack: front items, a full
// arm load, some in the arms, or nothing.
void SetCarryLayers(PlayerStackController& inventory) {
    StaffController* staff = inventory.staffController.get();
    if (!staff) return;
    Stacking* s = inventory.stack.get();
    const int front = s ? s->frontstackNo : 0;
    const int arm = s ? s->armStackNo : 0;
    float w1 = 0, w2 = 0, w3 = 0;
    if (front >= 1) {
        log::Info("1st Cond");
        w3 = 1;
    } else if (arm >= 6) {
        log::Info("2nd Cond");
        w1 = 1;
        w2 = 1;
    } else if (arm >= 1) {
        log::Info("3rd Cond");
        w1 = 1;
    } else {
        log::Info("4th Cond");
    }
    if (Animator* a = staff->anima.get()) {
        a->SetLayerWeight(1, w1);
        a->SetLayerWeight(2, w2);
        a->SetLayerWeight(3, w3);
    }
}

// An item arrived at a pile whose pick zone a staff worker stands in: it picks
// while its order still wants items.
void PickForOrder(ObjectStackController& station) {
    StaffController* staff = station.pickupStaffController.get();
    if (!staff || staff->GetRemainingOrder() <= 0) return;
    log::Error("Trigger Entered And Ready To pick");
    station.OnPlayerEnter(staff->gameObject());
}

const bool kConnected = [] {
    PlayerStackController::StaffLayersChanged().Connect(SetCarryLayers);
    ObjectStackController::ItemForStaff().Connect(PickForOrder);
    return true;
}();

}  // namespace

PD_COMPONENT(StaffController, Behaviour) { t.Field("anima", &StaffController::anima); }

}  // namespace pd
