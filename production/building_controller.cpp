// A processing machine: its piles, their saved counts, the production cycle
// and the registration. The exchange with visitors is in
// stations/machine_exchange.cpp.
#include "production/building_controller.h"

#include <algorithm>

#include "core/level_manager.h"
#include "core/save_keys.h"
#include "platform/log.h"
#include "platform/tween.h"
#include "platform/types.h"
#include "platform/ui.h"

namespace pd {

namespace {

void ShowModel(GameObject* o, bool on) {
    if (o && o->activeSelf() != on) o->SetActive(on);
}

void HideModels(RequiredItems& pile) {
    for (auto& m : pile.stackedRawMaterials) ShowModel(m.get(), false);
}

void WriteTotal(const Ref<Text>& label, int total) {
    if (Text* t = label.get()) t->SetText(std::to_string(total));  // a short number: no allocation
}

void WriteLabels(const RequiredItems& pile) {
    WriteTotal(pile.stackSize, pile.currentStackCount + 1);
    WriteTotal(pile.stackSizeText, pile.currentStackCount + 1);
}

}  // namespace

Signal<BuildingController&>& BuildingController::DropStaffNudged() {
    static Signal<BuildingController&> signal;
    return signal;
}
Signal<BuildingController&>& BuildingController::PickStaffNudged() {
    static Signal<BuildingController&> signal;
    return signal;
}

// ---------------------------------------------------------------- scene start and the piles

// A machine bought in play starts without allocating.
void BuildingController::OnBuilt() {
    requiredRawMaterials.reserve(itemsInInventory.size());
    for (RequiredItems& pile : itemsInInventory) pile.MakeRoom();
    completedProduct.MakeRoom();
}

void BuildingController::Start() {
    SetSprayBars(0.2f);  // the bars start lowered
    for (RequiredItems& pile : itemsInInventory) HideModels(pile);
    HideModels(completedProduct);
    SetRequiredItems();
    UpdateStack(buildingData);
    for (RequiredItems& pile : itemsInInventory) pile.SaveInitialPos();
    completedProduct.SaveInitialPos();
    UpdateText();
    if (CanStartProduction()) StartCoroutine(StartRawMaterialPath());
    Invoke("MoveStaff", 1.f);
}

void BuildingController::SetSprayBars(float y) {
    for (auto* bars : {&firstSprayBar, &secondSprayBar})
        for (auto& bar : *bars)
            if (GameObject* b = bar.get()) {
                glm::vec3 s = b->localScale();
                s.y = y;
                b->SetLocalScale(s);
            }
}

void BuildingController::UpdateStack(Ref<BuildingData> data) {
    if (BuildingData* d = data.get()) {
        for (RequiredItems& pile : itemsInInventory) pile.maxStack = d->stackCapacity;
        completedProduct.maxStack = d->stackCapacity;
    }
    LoadStackData();
    UpdateText();
}

void BuildingController::MakeKeys() {
    const BuildingData* data = buildingData.get();
    if (!data) return;
    if (inputKeys_.size() == itemsInInventory.size() && !productKey_.empty()) return;
    inputKeys_.clear();
    for (const RequiredItems& pile : itemsInInventory)
        inputKeys_.push_back(keys::PileCount(data->buildingName, pile.itemType));
    productKey_ = keys::ProductPileCount(data->buildingName, completedProduct.itemType);
}

void BuildingController::LoadStackData() {
    MakeKeys();
    // Without a record there are no keys: the piles keep what they hold.
    if (productKey_.empty()) return;
    // Counts come back whole, also above the capacity or the models: the
    // piles show what models there are and take nothing more until they drop.
    // A cycle under way has its inputs in the saved counts but not in the piles.
    for (size_t i = 0; i < itemsInInventory.size(); ++i) {
        itemsInInventory[i].currentStackCount = std::max(-1, LoadSavedInt(inputKeys_[i]) - cyclesUnderWay);
        itemsInInventory[i].PopulateStack();
    }
    completedProduct.currentStackCount = LoadSavedInt(productKey_);
    completedProduct.PopulateStack();
}

void BuildingController::SavePile(size_t i) {
    if (i < inputKeys_.size()) SaveSavedInt(inputKeys_[i], itemsInInventory[i].currentStackCount + cyclesUnderWay);
}

void BuildingController::SaveInputs() {
    for (size_t i = 0; i < itemsInInventory.size(); ++i) SavePile(i);
}

void BuildingController::SaveProduct() {
    if (!productKey_.empty()) SaveSavedInt(productKey_, completedProduct.currentStackCount);
}

void BuildingController::SetRequiredItems() {
    requiredRawMaterials.clear();
    for (const RequiredItems& pile : itemsInInventory) requiredRawMaterials.push_back(pile.itemType);
}

void BuildingController::UpdateText() {
    for (const RequiredItems& pile : itemsInInventory) WriteLabels(pile);
    WriteLabels(completedProduct);
}

RequiredItems* BuildingController::CanAddItemInInverntory(ItemTypes itemType) {
    for (RequiredItems& pile : itemsInInventory)
        if (pile.itemType == itemType && pile.CanAddMoreObjects()) return &pile;
    return nullptr;
}

RequiredItems* BuildingController::GetRequiredItemsArray() {
    for (RequiredItems& pile : itemsInInventory)
        if (pile.CanAddMoreObjects()) return &pile;
    return nullptr;
}

bool BuildingController::CanAddItem(ItemTypes item) {
    RequiredItems* pile = CanAddItemInInverntory(item);
    if (!pile) return false;  // no pile of that kind with room: the item stays where it is
    pile->AddObject(item);
    SavePile(static_cast<size_t>(pile - itemsInInventory.data()));
    if (CanStartProduction()) StartCoroutine(StartRawMaterialPath());
    return true;
}

int BuildingController::DropObject(ItemTypes itemType) const {
    const std::string_view name = EnumName(itemType);
    for (size_t i = 0; i < dropObjectTemp.size(); ++i)
        if (const GameObject* m = dropObjectTemp[i].get(); m && m->name() == name) return static_cast<int>(i);
    return -1;
}

// ---------------------------------------------------------------- the production cycle

bool BuildingController::CanStartProduction() const {
    for (const RequiredItems& pile : itemsInInventory)
        if (!pile.DoesHaveRequiredMaterials()) return false;
    // A machine without a raw model cannot show, so cannot make, anything; one
    // whose treated model waits for the product mover takes no more input.
    const PathFollower* raw = rawMaterialPrefab.get();
    return raw && !raw->IsMoving() && !productWaiting && completedProduct.CanAddMoreCompletedObjects();
}

bool BuildingController::IsBusy() const {
    const PathFollower* raw = rawMaterialPrefab.get();
    const PathFollower* product = productPrefab.get();
    return (raw && raw->IsMoving()) || (product && product->IsMoving()) || productWaiting;
}

void BuildingController::RemoveRawMaterial() {
    for (size_t i = 0; i < itemsInInventory.size(); ++i) {
        itemsInInventory[i].RemoveObject();
        SavePile(i);
    }
}

Routine BuildingController::StartRawMaterialPath() {
    for (auto* bars : {&firstSprayBar, &secondSprayBar})
        for (auto& bar : *bars)
            if (GameObject* b = bar.get()) DoScaleY(b, 1.1f, 0.2f);
    co_await Wait(0.2f);
    // Another production may have started meanwhile, or the input gone: the
    // test is made again, so a model never leaves without its input.
    if (!CanStartProduction()) co_return;
    ++cyclesUnderWay;  // first, so the piles' saved counts keep the inputs taken
    RemoveRawMaterial();
    if (PathFollower* raw = rawMaterialPrefab.get()) {
        raw->gameObject()->SetActive(true);
        raw->StartMoving();
    }
    UpdateText();
    NotifyDropSide();
}

void BuildingController::NotifyDropSide() {
    if (isDropPlayer) {
        OnObjectDroped.Invoke();
        return;
    }
    if (!dropStaffController) return;
    DropStaffNudged().Raise(*this);
    if (inDropRange) OnObjectDroped.Invoke();
}

void BuildingController::NotifyPickSide() {
    if (isPickUpPlayer) {
        OnObjectAdded.Invoke();
        return;
    }
    if (!pickupStaffController) return;
    PickStaffNudged().Raise(*this);
    if (inPickUpRange) OnObjectAdded.Invoke();
}

void BuildingController::StartProductMover() {
    if (PathFollower* product = productPrefab.get()) {
        product->gameObject()->SetActive(true);
        product->StartMoving();
    }
}

void BuildingController::RawMaterialPathComplete() {
    if (PathFollower* raw = rawMaterialPrefab.get()) {
        raw->gameObject()->SetActive(false);
        raw->Stop();
    }
    // The product mover still carries the last product: this one waits for
    // it, rather than taking the mover and losing the product in flight.
    const PathFollower* product = productPrefab.get();
    if (product && product->IsMoving()) productWaiting = true;
    if (CanStartProduction()) StartCoroutine(StartRawMaterialPath());
    if (!productWaiting) StartProductMover();
}

void BuildingController::OnProductPathComplete() {
    if (PathFollower* product = productPrefab.get()) {
        product->gameObject()->SetActive(false);
        product->Stop();
    }
    // The product is saved before its inputs leave the saved counts: an app
    // run cut between the two writes keeps both rather than losing the item.
    AddProduct();
    if (cyclesUnderWay > 0) {
        --cyclesUnderWay;
        SaveInputs();
    }
    UpdateText();
    if (productWaiting) {
        productWaiting = false;
        StartProductMover();
        if (CanStartProduction()) StartCoroutine(StartRawMaterialPath());
    }
}

void BuildingController::AddProduct() {
    completedProduct.AddObject(completedProduct.itemType);
    SaveProduct();
    NotifyPickSide();
    UpdateText();
}

void BuildingController::RemoveProduct() {
    completedProduct.RemoveObject();
    SaveProduct();  // a taken product is saved as well as a made one
    UpdateText();
}

void BuildingController::MoveStaff() {
    if (dropStaffController) DropStaffNudged().Raise(*this);
    if (pickupStaffController) PickStaffNudged().Raise(*this);
}

PD_COMPONENT(BuildingController, Behaviour) {
    t.Field("buildingData", &BuildingController::buildingData);
    t.Field("rawMaterialPrefab", &BuildingController::rawMaterialPrefab);
    t.Field("productPrefab", &BuildingController::productPrefab);
    t.Field("itemsInInventory", &BuildingController::itemsInInventory);
    t.Field("completedProduct", &BuildingController::completedProduct);
    t.Field("firstSprayBar", &BuildingController::firstSprayBar);
    t.Field("secondSprayBar", &BuildingController::secondSprayBar);
    t.Field("pickupStaffController", &BuildingController::pickupStaffController);
    t.State("pickupRunning", &BuildingController::pickupRunning);
    t.State("inPickUpRange", &BuildingController::inPickUpRange);
    t.State("isPickUpStaff", &BuildingController::isPickUpStaff);
    t.State("isPickUpPlayer", &BuildingController::isPickUpPlayer);
    t.Field("dropStaffController", &BuildingController::dropStaffController);
    t.State("dropRunning", &BuildingController::dropRunning);
    t.State("inDropRange", &BuildingController::inDropRange);
    t.State("isDropStaff", &BuildingController::isDropStaff);
    t.State("isDropPlayer", &BuildingController::isDropPlayer);
    t.State("requiredRawMaterials", &BuildingController::requiredRawMaterials);
    t.Field("itemMoveTime", &BuildingController::itemMoveTime);
    t.Field("firstSpray", &BuildingController::firstSpray);
    t.Field("secondSpray", &BuildingController::secondSpray);
    t.Field("pickUpObjectTemp", &BuildingController::pickUpObjectTemp);
    t.Field("dropObjectTemp", &BuildingController::dropObjectTemp);
    t.Field("OnObjectAdded", &BuildingController::OnObjectAdded);
    t.Field("OnObjectDroped", &BuildingController::OnObjectDroped);
    t.State("productWaiting", &BuildingController::productWaiting);
    t.State("cyclesUnderWay", &BuildingController::cyclesUnderWay);
    t.Op("OnPlayerEnterAdd", &BuildingController::OnPlayerEnterAdd);
    t.Op("OnPlayerExit", &BuildingController::OnPlayerExit);
    t.Op("OnPlayerEnterDrop", &BuildingController::OnPlayerEnterDrop);
    t.Op("OnPlayerExitDrop", &BuildingController::OnPlayerExitDrop);
    t.Op("OnObjectAdd", &BuildingController::OnObjectAdd);
    t.Op("OnObjectDrop", &BuildingController::OnObjectDrop);
    t.Op("DisableCoroutineWithTransform", &BuildingController::DisableCoroutineWithTransform);
    t.Op("StopPickupRoutine", &BuildingController::StopPickupRoutine);
    t.Op("UpdateText", &BuildingController::UpdateText);
    t.Op("RemoveRawMaterial", &BuildingController::RemoveRawMaterial);
    t.Op("AddProduct", &BuildingController::AddProduct);
    t.Op("RemoveProduct", &BuildingController::RemoveProduct);
    t.Op("RawMaterialPathComplete", &BuildingController::RawMaterialPathComplete);
    t.Op("OnProductPathComplete", &BuildingController::OnProductPathComplete);
    t.Op("MoveStaff", &BuildingController::MoveStaff);
    t.Op("SetRequiredItems", &BuildingController::SetRequiredItems);
    t.Op("LoadStackData", &BuildingController::LoadStackData);
    t.RoutineOp("StartRawMaterialPath", &BuildingController::StartRawMaterialPath);
}

}  // namespace pd
