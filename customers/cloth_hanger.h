// A hanger where customers are served. The customers come later: for now a
// hanger only stands where its pad put it.
#pragma once
#include "platform/object.h"

namespace pd {

class ClothHanger : public Behaviour {};

}  // namespace pd
