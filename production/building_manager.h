// The scene's list of buildings in play: machines by kind and hangers. Pads
// register each building when they bring it into play, at its unlock and at
// every later scene start.
#pragma once
#include <vector>

#include "core/later_types.h"
#include "platform/object.h"
#include "production/building_controller.h"

namespace pd {

class BuildingManager : public Behaviour {
public:
    static Ref<BuildingManager> _instance;  // the first one; a later one removes itself

    std::vector<Ref<BuildingController>> paint;
    std::vector<Ref<BuildingController>> cloth;
    std::vector<ForwardRef<ClothHanger>> pole;

    void Awake() override;

    void AddPaintBuilding(BuildingController* buildingController) { paint.emplace_back(buildingController); }
    void AddClothBuilding(BuildingController* buildingController) { cloth.emplace_back(buildingController); }
    void AddPoleBuilding(ForwardRef<ClothHanger> clothHanger) { pole.push_back(clothHanger); }
    void AddShopBuilding() {}
};

}  // namespace pd
