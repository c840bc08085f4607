// What the upgrade panels and the HUD ask of any pad that sells steps
// (building pads, staff pads).
#pragma once

namespace pd {

class IUpgradable {
public:
    virtual ~IUpgradable() = default;
    virtual bool IsObjectLocked() const = 0;
    virtual int CurrentUpgradeLevel() const = 0;
    virtual int CurrentUpgradePrice() const = 0;
    virtual int TotalUpgrades() const = 0;
    virtual int RemainingPayment() const = 0;
};

}  // namespace pd
