/*
 * Reacts to enable, disable and trigger events by changing the scale, active state or existence of
 * objects. Most of the work happens directly in the event handler; ManipulateObjectOnEnable
 * instead starts one coroutine per list entry, with its delay looked up by DelayOfFirstEntry.
 * Object handles are resolved at the moment of use, and empty ones are skipped.
 */
#include "scene_helpers/show_hide.h"

#include "platform/runtime.h"
#include "platform/types.h"

namespace pd {

void ObjectDisableSetScale::OnEnable() {
    // Only the first enabling records the scale; a later one could pick up a size changed in the
    // meantime.
    if (assignedFirstTime) return;
    originalScale = gameObject()->localScale();
    assignedFirstTime = true;
}

void ObjectDisableSetScale::OnDisable() {
    // Without this check, a disable before any recording would set the scale to its initial zero.
    if (assignedFirstTime) gameObject()->SetLocalScale(originalScale);
}

void OnDisableDestroyObject::OnDisable() {
    if (GameObject* o = TargetObject.get()) Destroy(o);
}

void OnEnableObjManipulation::OnEnable() {
    for (const Ref<GameObject>& r : ObjectsToEnable)
        if (GameObject* o = r.get()) o->SetActive(true);
    // Runs second, so an object in both lists ends up hidden.
    for (const Ref<GameObject>& r : ObjectsToDisable)
        if (GameObject* o = r.get()) o->SetActive(false);
}

// `index` must be within `objects`. For objects A, B, A with delays 1, 2, 3, index 2 finds A at 0
// and returns 1, not 3.
float DelayOfFirstEntry(const std::vector<Ref<GameObject>>& objects, const std::vector<float>& delays, size_t index) {
    size_t k = index;
    for (size_t i = 0; i < index; ++i)
        if (objects[i] == objects[index]) {
            k = i;
            break;
        }
    return k < delays.size() ? delays[k] : 0.f;
}

Routine ManipulateObjectOnEnable::SetLater(Ref<GameObject> target, float seconds, bool active) {
    co_await Wait(seconds);
    // Looked up after the wait, since the target may have been destroyed meanwhile.
    if (GameObject* o = target.get()) o->SetActive(active);
}

void ManipulateObjectOnEnable::Schedule(const std::vector<Ref<GameObject>>& objects, const std::vector<float>& delays,
                                        bool active) {
    for (size_t i = 0; i < objects.size(); ++i)
        StartCoroutine(SetLater(objects[i], DelayOfFirstEntry(objects, delays, i), active));
}

void ManipulateObjectOnEnable::OnEnable() {
    Schedule(ObjectsToEnable, timeToEnable, true);
    Schedule(ObjectsToDisable, timeToDisable, false);
}

void OnEnterDisable::OnTriggerEnter(GameObject* other) {
    // Despite the field's name, the other object's tag is compared, not its name.
    if (other && other->tag() == ObjNameToIntract) gameObject()->SetActive(false);
}

PD_COMPONENT(ObjectDisableSetScale, Behaviour) {
    t.State("originalScale", &ObjectDisableSetScale::originalScale);
    t.State("assignedFirstTime", &ObjectDisableSetScale::assignedFirstTime);
}
PD_COMPONENT(OnDisableDestroyObject, Behaviour) { t.Field("TargetObject", &OnDisableDestroyObject::TargetObject); }
PD_COMPONENT(OnEnableObjManipulation, Behaviour) {
    t.Field("ObjectsToEnable", &OnEnableObjManipulation::ObjectsToEnable);
    t.Field("ObjectsToDisable", &OnEnableObjManipulation::ObjectsToDisable);
}
PD_COMPONENT(ManipulateObjectOnEnable, Behaviour) {
    t.Field("ObjectsToEnable", &ManipulateObjectOnEnable::ObjectsToEnable);
    t.Field("timeToEnable", &ManipulateObjectOnEnable::timeToEnable);
    t.Field("ObjectsToDisable", &ManipulateObjectOnEnable::ObjectsToDisable);
    t.Field("timeToDisable", &ManipulateObjectOnEnable::timeToDisable);
}
PD_COMPONENT(OnEnterDisable, Behaviour) { t.Field("ObjNameToIntract", &OnEnterDisable::ObjNameToIntract); }

}  // namespace pd
