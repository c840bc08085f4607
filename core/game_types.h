// Enumerations shared by the whole game. Their names appear in saved keys and
// scene data exactly as written here, and their numbers are the stored values.
#pragma once
#include "platform/types.h"

namespace pd {

// The six species are what the truck catches. The production chain's items
// are numbered from 20 so that the visual stack carries them in front and the
// dinosaurs on the arm: a pigment and a cloth are raw items fetched from their
// pick-up points, paint comes out of the paint machine and a shirt out of the
// dye machine (paint and cloth in), and the hangers sell shirts.
PD_ENUM(ItemTypes, VelociRapters_Dino, Apatosaurus_Dino, Parasaurolophus_Dino, Stegosaurus_Dino, Trex_Dino,
        Triceratops_Dino, None, Pigment_Raw = 20, Paint_Product, Cloth_Raw, Shirt_Product)
PD_ENUM(BuildingType, RawMaterial, Paint, Cloth, Pole, None, Level)
PD_ENUM(UpgradeType, IncreaseCapacity, IncreaseStack, IncreaseSpeed)

}  // namespace pd
