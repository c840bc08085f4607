// Enumerations shared by the whole game. Their names appear in saved keys and
// scene data exactly as written here, and their numbers are the stored values.
#pragma once
#include "platform/types.h"

namespace pd {

PD_ENUM(ItemTypes, VelociRapters_Dino, Apatosaurus_Dino, Parasaurolophus_Dino, Stegosaurus_Dino, Trex_Dino,
        Triceratops_Dino, None)
PD_ENUM(BuildingType, RawMaterial, Paint, Cloth, Pole, None, Level)
PD_ENUM(UpgradeType, IncreaseCapacity, IncreaseStack, IncreaseSpeed)

}  // namespace pd
