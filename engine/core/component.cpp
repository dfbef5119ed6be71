/*
 * Carries out the parts of a component that need the full GameObject and Runtime: enabling,
 * activity checks and routines, which are handed to the runtime.
 */
#include "engine/core/component.h"

#include "engine/core/game_object.h"
#include "engine/core/runtime.h"

namespace engine {

// The object pointer and life-cycle flags keep their defaults, so a copy starts unattached and not
// yet awoken.
Component::Component(const Component& o)
    : Object(o), cloneFn_(o.cloneFn_), typeName_(o.typeName_), hearsTriggers_(o.hearsTriggers_), enabled_(o.enabled_) {}

Component::~Component() = default;

Transform& Component::transform() const { return gameObject_->transform(); }
const std::string& Component::name() const { return gameObject_->name; }

bool Component::IsActiveAndEnabled() const {
  return enabled_ && !destroyed_ && gameObject_ && gameObject_->IsActiveInHierarchy() && awoken_;
}

void Component::SetEnabled(bool on) {
  if (enabled_ == on) return;
  enabled_ = on;
  if (gameObject_) gameObject_->NoteWalkedChange();
  if (!gameObject_ || !awoken_ || !gameObject_->IsActiveInHierarchy() || destroyed_) return;
  if (on) {
    // Set before the hook, so an OnEnable that calls SetEnabled(false) still gets its OnDisable.
    enabledCalled_ = true;
    OnEnable();
    Runtime::Get().ComponentEnabled(*this);
  } else if (enabledCalled_) {
    enabledCalled_ = false;
    OnDisable();
  }
}

RoutineId Component::StartRoutine(Routine r) { return Runtime::Get().StartRoutine(*this, std::move(r)); }
void Component::StopRoutine(RoutineId id) { Runtime::Get().StopRoutine(id); }
void Component::StopAllRoutines() { Runtime::Get().StopRoutines(*this); }
}  // namespace engine
