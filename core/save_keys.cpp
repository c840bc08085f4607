/*
 * Recognises the keys the game saves by their shape, as no list of building or helper names exists
 * here. A key passes if it equals a plain name, ends in a fixed part, or holds a part followed by
 * an enum name; the first match decides. The composite tests mirror the key builders in the
 * header, so a new builder or plain key needs its counterpart here.
 */
#include "core/save_keys.h"

namespace pd::keys {

namespace {
// Empty names are skipped because every string ends with the empty one, which would let any rest
// pass.
bool EndsWithEnumName(std::string_view rest, const EnumInfo& info) {
    for (const auto& n : info.names)
        if (!n.empty() && rest.size() >= n.size() && rest.substr(rest.size() - n.size()) == n) return true;
    return false;
}
}  // namespace

// The truck pad's name is not in the plain list, since it is only used as a prefix:
// "PlayerPricePaid" passes by its ending.
bool IsCatalogued(std::string_view key) {
    static const char* const plain[] = {kCash,
                                        kCareerLevel,
                                        kCareerLevelCash,
                                        kTutorial1,
                                        kTutorial2,
                                        kTutorial3,
                                        kTutorial4,
                                        kIntroTutorial1,
                                        kIntroTutorial2,
                                        kIntroTutorial3,
                                        kReducePickRate,
                                        kReceptionShown,
                                        kTutorialDone,
                                        kSelectedCharacter,
                                        kLevelNo,
                                        kPlayerSpeedBought,
                                        kPlayerStackBought,
                                        kPlayerRangeBought};
    for (const char* k : plain)
        if (key == k) return true;
    std::string_view level = kCurrentUpgradeLevel;
    // The size test comes first: for a shorter key the subtraction would wrap around and substr
    // would throw.
    if (key.size() >= level.size() && key.substr(key.size() - level.size()) == level) return true;
    // A staff member's level: the level part, then its line of work.
    if (size_t at = key.find(level); at != std::string_view::npos &&
                                     EndsWithEnumName(key.substr(at + level.size()), EnumTraits<BuildingType>::Info()))
        return true;
    std::string_view paid = kPricePaid;
    if (key.size() >= paid.size() && key.substr(key.size() - paid.size()) == paid) return true;
    // Piles and staff unlocks share this part, so what follows may be an item or a building type.
    // A key that stops right after the part leaves an empty rest, which matches neither.
    size_t at = key.find(kCurrentItemCount);
    if (at != std::string_view::npos) {
        std::string_view rest = key.substr(at + std::string_view(kCurrentItemCount).size());
        if (EndsWithEnumName(rest, EnumTraits<ItemTypes>::Info()) ||
            EndsWithEnumName(rest, EnumTraits<BuildingType>::Info()))
            return true;
    }
    at = key.find(kProductCount);
    if (at != std::string_view::npos &&
        EndsWithEnumName(key.substr(at + std::string_view(kProductCount).size()), EnumTraits<ItemTypes>::Info()))
        return true;
    return false;
}

}  // namespace pd::keys
