// The navigation mover of customers and staff. Walking comes with the
// customers; for now a carrier can name it.
#pragma once
#include "platform/event.h"
#include "platform/object.h"

namespace pd {

class AIController : public Behaviour {
public:
    Event<> OnAIReachedDestination;
};

}  // namespace pd
