// The park's keepers and reception: the screen lists every building and
// keeper, its buttons sell them, and a keeper bought there is back after a
// restart, working, registered once and at its level.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/level_manager.h"
#include "core/resource_manager.h"
#include "core/save_keys.h"
#include "platform/input.h"
#include "platform/runtime.h"
#include "production/upgrade_manager.h"
#include "staff/staff_controller.h"
#include "staff/staff_handler.h"
#include "staff/staff_holder.h"
#include "tests/game/game_world.h"

namespace pd {
namespace {

// Buys a keeper through the park's upgrade screen in a real runtime, then opens the level again to
// see what the store brought back. Open must run before the lookups, since they search the active
// scene. The store belongs to the fixture rather than to one runtime, so calling Open a second
// time acts as a restart on the same saved values.
class ParkStaffTest : public testing::GameWorldTest {
protected:
    void SetUp() override { UseApp(); }
    void Open() {
        OpenRuntime();
        Input::Get();
        PumpServicesEveryFrame();
        std::string err;
        ASSERT_TRUE(rt->LoadSceneNow("content/levels/park.json", &err)) << err;
        Run(0.2f);
    }
    void Run(float seconds) {
        // Rounds to the nearest frame instead of cutting off, so a product just under a whole
        // number loses none: 0.2 s gives 12 frames and 0.5 s gives 30.
        for (int i = 0, n = static_cast<int>(seconds * 60.f + 0.5f); i < n; ++i) rt->Frame();
    }
    UpgradeManager* Screen() { return rt->FindObjectOfType<UpgradeManager>(); }
    template <class P>
    std::vector<P*> Panels(const Ref<GameObject>& container) {
        std::vector<P*> out;
        for (GameObject* c : container->children())
            if (auto* p = c->GetComponent<P>()) out.push_back(p);
        return out;
    }
    // Inactive ones too: a keeper stands switched off until bought.
    template <class T>
    T* Named(const std::string& name) {
        // The first object with both the name and a T wins; a namesake without the component
        // leaves found null and the search goes on.
        T* found = nullptr;
        rt->activeScene()->ForEach([&](GameObject* o) {
            if (!found && o->name() == name) found = o->GetComponent<T>();
        });
        return found;
    }
    StaffController* Keeper(const std::string& name) {
        StaffController* k = Named<StaffController>(name);
        EXPECT_NE(k, nullptr) << name;
        return k;
    }
};

TEST_F(ParkStaffTest, TheReceptionSellsAKeeperWhoIsBackAfterARestart) {
    Open();
    UpgradeManager* screen = Screen();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(Panels<UpgradePanelUI>(screen->buildingUpgradePanel).size(), screen->buildingHolders.size());
    auto keepers = Panels<UpgradeSaffPanelUI>(screen->staffUpgradePanel);
    ASSERT_EQ(keepers.size(), 2u);
    EXPECT_EQ(keepers[0]->upgradeNameTxt->text, "BerryKeeper");
    EXPECT_EQ(keepers[0]->upgradePriceTxt->text, "$250");
    EXPECT_FALSE(Keeper("Berry Keeper")->gameObject()->activeSelf());

    // 1000 in cash less the $250 price leaves 750, and the panel then asks $500 for the next
    // level.
    ResourceManager::_instance->SetCash(1000);
    screen->OpenScreen();
    ASSERT_TRUE(keepers[0]->upgradeBtn->interactable);
    keepers[0]->upgradeBtn->Click();
    Run(0.5f);
    EXPECT_EQ(ResourceManager::_instance->startingCash, 750);
    EXPECT_TRUE(Keeper("Berry Keeper")->gameObject()->activeSelf());
    EXPECT_EQ(keepers[0]->upgradePriceTxt->text, "$500");
    EXPECT_EQ(StaffHandler::_instance->activeStaff, 1);

    Open();  // a new app run on the same store
    // Looked up afresh, because the objects found before belong to the earlier run.
    StaffController* keeper = Keeper("Berry Keeper");
    EXPECT_TRUE(keeper->gameObject()->activeSelf());
    EXPECT_EQ(keeper->helperData->currentUpgradeLevel, 1);
    EXPECT_NE(keeper->helperState, HelperState::Free);
    // Still 1, not 2: bringing the keeper back must not count him a second time.
    EXPECT_EQ(StaffHandler::_instance->activeStaff, 1);
    auto* pad = Named<StaffHolder>("Berry Keeper Pad");
    EXPECT_EQ(pad->UpdateRequiredPopUpText(), "Upgrade BerryKeeper");
    EXPECT_EQ(pad->upgradeText->text, "500");
    EXPECT_EQ(ResourceManager::_instance->startingCash, 750);
}

}  // namespace
}  // namespace pd
