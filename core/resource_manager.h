// The cash manager. Cash, the career bar and the coin pool come with the
// catch-and-deliver loop; for now it only holds the balance others read.
#pragma once
#include "platform/object.h"

namespace pd {

class ResourceManager : public Behaviour {
public:
    static Ref<ResourceManager> _instance;
    int startingCash = 0;
    Ref<GameObject> infoPanel;

    void Awake() override;
    // Coins flying out of a station come with the cash manager; nothing yet.
    void StartCoinEffect(GameObject*, int, int) {}
};

}  // namespace pd
