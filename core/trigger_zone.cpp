/*
 * Turns trigger contacts into the events a station listens to, and scales the zone's object as
 * visitors come and go. Entry passes the tag list and is then routed by tag; leaving is routed by
 * tag alone. Start has to record the two scales before the first contact, because the handlers
 * tween to those stored values.
 */
#include "core/trigger_zone.h"

#include <algorithm>

#include "platform/tween.h"

namespace pd {

void PopupDetailShower::Start() {
    // Both targets are absolute and taken once, so repeated entries don't add up: a zone of scale
    // (1, 1, 1) grows to (1.3, 1.3, 1) however often it is entered. A scale set later by other
    // code is overridden by the next tween.
    initialScale = gameObject()->localScale();
    onEnterScale = initialScale + glm::vec3(0.3f, 0.3f, 0.f);
}

void PopupDetailShower::OnTriggerEnter(GameObject* other) {
    if (!other) return;
    const std::string& tag = other->tag();
    // An empty list admits nobody. Being listed is not enough either: a tag without a branch below
    // raises nothing on entry.
    if (std::find(objectsToInteractWith.begin(), objectsToInteractWith.end(), tag) == objectsToInteractWith.end())
        return;
    if (tag == "Player" || tag == "Staff" || tag == "Helicopter") OnPlayerEnterCollider(other);
    else if (tag == "Zombie") OnZombieEnterCollider(other);
    else if (tag == "Monster") MonsterEnterCollider(other);
}

// OnPlayerLeave can therefore carry a visitor that never came through OnPlayerEnter, and its
// handlers must cope with that.
void PopupDetailShower::OnTriggerExit(GameObject* other) {
    if (!other) return;
    // Leaving does not consult the tag list.
    const std::string& tag = other->tag();
    if (tag == "Player") OnPlayerExitCollider(other);
    else if (tag == "Customer") OnPlayerLeave.Invoke(other);
    else if (tag == "Staff") OnPlayerExitCollider(other);
    else if (tag == "Monster") OnMonsterExitCollider(other);
    else if (tag == "Helicopter") OnPlayerExitCollider(other);
}

void PopupDetailShower::Grow() {
    if (playAnim) DoScale(gameObject(), onEnterScale, 0.3f);
}

// Listeners of the popup event run before the station's own enter handlers.
void PopupDetailShower::OnPlayerEnterCollider(GameObject* other) {
    Grow();
    OnShowNotification.Invoke(gameObject()->position() + offset);
    OnPlayerEnter.Invoke(other);
}

// Same as a player's entry but without the popup event.
void PopupDetailShower::OnZombieEnterCollider(GameObject* other) {
    Grow();
    OnPlayerEnter.Invoke(other);
}

void PopupDetailShower::MonsterEnterCollider(GameObject* other) { OnZombieEnterCollider(other); }

void PopupDetailShower::OnPlayerExitCollider(GameObject* other) {
    if (playAnim) DoScale(gameObject(), initialScale, 0.3f);
    OnPlayerLeave.Invoke(other);
}

void PopupDetailShower::OnMonsterExitCollider(GameObject*) {}

PD_COMPONENT(PopupDetailShower, Behaviour) {
    t.Field("objectsToInteractWith", &PopupDetailShower::objectsToInteractWith);
    t.Field("offset", &PopupDetailShower::offset);
    t.Field("playAnim", &PopupDetailShower::playAnim);
    t.Field("OnShowNotification", &PopupDetailShower::OnShowNotification);
    t.Field("OnPlayerEnter", &PopupDetailShower::OnPlayerEnter);
    t.Field("OnPlayerLeave", &PopupDetailShower::OnPlayerLeave);
    t.Op("OnPlayerEnterCollider", &PopupDetailShower::OnPlayerEnterCollider);
    t.Op("OnZombieEnterCollider", &PopupDetailShower::OnZombieEnterCollider);
    t.Op("MonsterEnterCollider", &PopupDetailShower::MonsterEnterCollider);
    t.Op("OnPlayerExitCollider", &PopupDetailShower::OnPlayerExitCollider);
    t.Op("OnMonsterExitCollider", &PopupDetailShower::OnMonsterExitCollider);
    t.State("initialScale", &PopupDetailShower::initialScale);
    t.State("onEnterScale", &PopupDetailShower::onEnterScale);
}

}  // namespace pd
