#pragma once
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/routine.h"

namespace engine {

class GameObject;
class Transform;
class Collider;
struct Collision;

// Base of all behaviours. Hooks run in the order of the frame (see Runtime::RunFrame).
// Awake runs when the object is first active (after its fields are set), Start before
// the component's first Update. Only components whose class overrides Update,
// LateUpdate or FixedUpdate are ticked for that hook.
class Component : public Object {
 public:
  Component() = default;
  Component(const Component& o);
  Component& operator=(const Component&) = delete;
  ~Component() override;

  GameObject& gameObject() const { return *gameObject_; }
  Transform& transform() const;
  const std::string& name() const;

  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool on);
  bool IsActiveAndEnabled() const;

  template <class T>
  T* GetComponent() const;
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;

  // Routines owned by this component.
  RoutineId StartRoutine(Routine r);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() { ticks_ &= ~kTickUpdate; }
  virtual void LateUpdate() { ticks_ &= ~kTickLate; }
  virtual void FixedUpdate() { ticks_ &= ~kTickFixed; }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnCollisionEnter(const Collision&) {}
  virtual void OnTriggerEnter(Collider&) {}
  virtual void OnApplicationFocus(bool) {}
  virtual void OnApplicationPause(bool) {}
  // Engine-facing notifications (physics and rendering keep their state in step).
  virtual void OnLayerChanged() {}
  virtual void OnHierarchyChanged() {}

  // How a copy of this component is made by Instantiate; set by AddComponent<T> and the
  // type registry. Null for the transform, which the new object already has.
  using CloneFn = std::unique_ptr<Component> (*)(const Component&);
  CloneFn cloneFn_ = nullptr;
  // Registered type name, when known (content errors, the debug view).
  const char* typeName_ = nullptr;
  // The class overrides OnTriggerEnter. Physics keeps a trigger pair of two bodies that
  // nothing simulates only when one side has such a listener. Set by AddComponent<T> and
  // the type registry (HearsTriggers<T>); every attach of one bumps TriggerListenerEpoch.
  bool hearsTriggers_ = false;
  static unsigned TriggerListenerEpoch() { return triggerListenerEpoch_; }

 private:
  friend class GameObject;
  friend class Runtime;
  static constexpr unsigned kTickUpdate = 1, kTickLate = 2, kTickFixed = 4;
  GameObject* gameObject_ = nullptr;
  bool enabled_ = true;
  bool awoken_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool enabledCalled_ = false;  // OnEnable ran without a matching OnDisable
  bool destroyed_ = false;
  unsigned ticks_ = kTickUpdate | kTickLate | kTickFixed;
  unsigned listed_ = 0;  // tick lists this component is on
  static inline unsigned triggerListenerEpoch_ = 0;
};

template <class T>
inline constexpr bool HearsTriggers = !std::is_same_v<decltype(&T::OnTriggerEnter), void (Component::*)(Collider&)>;

// The dynamic type of a component, for registry look-ups.
inline const std::type_info& TypeOf(const Component& c) { return typeid(c); }

}  // namespace engine
