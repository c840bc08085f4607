// A returning player's store: every opening tour and the reception tour seen,
// the step tutorial done and the fields' spawners on, so a test of the park
// plays it as every later launch does.
#pragma once
#include "core/save_keys.h"
#include "platform/store.h"

namespace pd::testing {

inline void MarkTutorialSeen(Store& store) {
    for (const char* key : {keys::kIntroTutorial1, keys::kIntroTutorial2, keys::kIntroTutorial3, keys::kReceptionShown,
                            keys::kTutorialDone})
        store.SetInt(key, 1);
}

}  // namespace pd::testing
