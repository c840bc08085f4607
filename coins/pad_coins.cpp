// Pad payments fly a coin from the cash display into the pad.
#include "coins/coin_anim.h"
#include "core/resource_manager.h"
#include "production/building_holder.h"

namespace pd {

namespace {

void FlyCoinToPad(BuildingHolder& pad) {
    ResourceManager* cash = ResourceManager::_instance.get();
    if (!cash) return;
    GameObject* target = pad.upgradeSpritePos ? pad.upgradeSpritePos.get() : pad.gameObject();
    if (CoinAnim* coin = cash->GetAvailableCoinFromPool().get()) coin->SetTargetToUnlock(target);
}

const bool kConnected = (BuildingHolder::CoinWanted().Connect(FlyCoinToPad), true);

}  // namespace

}  // namespace pd
