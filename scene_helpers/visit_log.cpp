/*
 * Counts each enter and leave call and logs it with the visitor's name; a null visitor still
 * counts and is logged as "nobody". Both handlers are registered as operations beside their
 * counters.
 */
#include "scene_helpers/visit_log.h"

#include "platform/log.h"
#include "platform/types.h"

namespace pd {

void VisitLog::Entered(GameObject* visitor) {
    ++enters;
    log::Info(gameObject()->name() + ": entered by " + (visitor ? visitor->name() : std::string("nobody")));
}

void VisitLog::Left(GameObject* visitor) {
    ++leaves;
    log::Info(gameObject()->name() + ": left by " + (visitor ? visitor->name() : std::string("nobody")));
}

PD_COMPONENT(VisitLog, Behaviour) {
    t.Field("enters", &VisitLog::enters);
    t.Field("leaves", &VisitLog::leaves);
    t.Op("Entered", &VisitLog::Entered);
    t.Op("Left", &VisitLog::Left);
}

}  // namespace pd
