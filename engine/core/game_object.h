#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/cast.h"
#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace engine {

class Scene;

// A named node of a scene: a layer, an active flag, a transform and components.
// Children are owned by their parent; roots by their scene.
class GameObject final : public Object {
 public:
  // Creates an object in the active scene (or under `parent`). Active, awake at once.
  static GameObject* Create(std::string name = "GameObject", Transform* parent = nullptr);
  // Like Create, but hooks wait for Runtime::Awaken(root): used while content is built.
  static GameObject* CreateDeferred(std::string name, Transform* parent = nullptr);
  // A deferred root in a scene that is not the active one (content prototypes).
  static GameObject* CreateDeferredIn(Scene& scene, std::string name);
  // First active object with this name, or a '/'-separated path from a root.
  static GameObject* Find(std::string_view nameOrPath);

  ~GameObject() override;

  std::string name;
  int layer() const { return layer_; }
  void SetLayer(int layer);
  std::string tag;

  Transform& transform() { return *transform_; }
  const Transform& transform() const { return *transform_; }

  bool IsActiveSelf() const { return activeSelf_; }
  bool IsActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool on);
  Scene* scene() const { return scene_; }
  bool IsMarkedForDestroy() const { return markedForDestroy_; }
  // Built by a loader and not yet awakened (its hooks have not run).
  bool IsDeferred() const { return deferred_; }

  template <class T, class... A>
  T* AddComponent(A&&... args) {
    auto c = std::make_unique<T>(std::forward<A>(args)...);
    c->hearsTriggers_ = HearsTriggers<T>;
    if constexpr (std::is_copy_constructible_v<T>) {
      if (!c->cloneFn_)
        c->cloneFn_ = [](const Component& src) -> std::unique_ptr<Component> {
          return std::make_unique<T>(static_cast<const T&>(src));
        };
    }
    T* raw = c.get();
    Attach(std::move(c));
    return raw;
  }
  Component* AddComponent(std::unique_ptr<Component> c) {
    Component* raw = c.get();
    Attach(std::move(c));
    return raw;
  }

  template <class T>
  T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = FastCast<T>(c.get()); t && !c->destroyed_) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponents() const {
    std::vector<T*> out;
    GetComponents(out);
    return out;
  }
  // Appends to `out`, whose storage a caller that asks every step keeps.
  template <class T>
  void GetComponents(std::vector<T*>& out) const {
    for (auto& c : components_)
      if (auto* t = FastCast<T>(c.get()); t && !c->destroyed_) out.push_back(t);
  }
  // Depth-first, self first (as Walk), without a call through std::function per object:
  // the bot and the game ask this of whole soldiers and vehicles every frame.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (auto& ch : children_)
      if (T* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
    std::vector<T*> out;
    CollectInChildren(out, includeInactive);
    return out;
  }
  template <class T>
  T* GetComponentInParent() const {
    for (const GameObject* g = this; g; g = g->parent_)
      if (T* t = g->GetComponent<T>()) return t;
    return nullptr;
  }

  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  // One component a layer above finds on every object it walks, every frame (the
  // interface's rectangle): kept here once found. Cleared whenever components change.
  Component* CachedLookup() const { return cachedLookup_; }
  bool IsLookupCached() const { return lookupCached_; }
  void CacheLookup(Component* c) const {
    cachedLookup_ = c;
    lookupCached_ = true;
  }
  // Changes whenever an object that keeps a lookup, or a child of one, comes or goes, turns
  // active or inactive, moves to another parent, or has a component added, removed, enabled
  // or disabled: the layer above may keep what it built by walking such objects until then.
  static uint64_t WalkedEpoch() { return walkedEpoch_; }
  GameObject* parent() const { return parent_; }
  const std::vector<std::unique_ptr<GameObject>>& children() const { return children_; }

  // Depth-first, self first. The visitor returns false to skip an object's children.
  void Walk(const std::function<bool(const GameObject&)>& visit) const;
  void WalkMutable(const std::function<bool(GameObject&)>& visit);

 private:
  friend class Transform;
  friend class Runtime;
  friend class Scene;
  friend void DontDestroyOnLoad(GameObject*);
  GameObject(std::string name, Scene* scene, bool deferred);
  static GameObject* CreateImpl(std::string name, Transform* parent, bool deferred);
  void Attach(std::unique_ptr<Component> c);
  void Reparent(GameObject* newParent);  // ownership move; world pose handled by Transform
  void UpdateActiveInHierarchy(bool parentActive);

  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool deferred_ = false;
  bool markedForDestroy_ = false;
  Scene* scene_ = nullptr;
  GameObject* parent_ = nullptr;
  Transform* transform_ = nullptr;
  std::vector<std::unique_ptr<Component>> components_;
  std::vector<std::unique_ptr<GameObject>> children_;
  template <class T>
  void CollectInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
      if (auto* t = FastCast<T>(c.get()); t && !c->destroyed_) out.push_back(t);
    for (auto& ch : children_) ch->CollectInChildren(out, includeInactive);
  }
  mutable Component* cachedLookup_ = nullptr;
  mutable bool lookupCached_ = false;
  bool IsWalked() const { return lookupCached_ && cachedLookup_; }
  void NoteWalkedChange() const {
    if (IsWalked() || (parent_ && parent_->IsWalked())) ++walkedEpoch_;
  }
  static inline uint64_t walkedEpoch_ = 0;
  friend class Component;
};

// A loaded scene: its name and its root objects.
class Scene {
 public:
  explicit Scene(std::string n) : name(std::move(n)) {}
  ~Scene();
  std::string name;
  const std::vector<std::unique_ptr<GameObject>>& roots() const { return roots_; }
  void Walk(const std::function<bool(const GameObject&)>& visit) const;

 private:
  friend class GameObject;
  friend class Runtime;
  friend void DontDestroyOnLoad(GameObject*);
  std::vector<std::unique_ptr<GameObject>> roots_;
};

// Copies an object and its children with every component (fields copied; references to
// objects inside the copied tree point into the copy). The copy's hooks run at once.
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);
GameObject* Instantiate(const GameObject& original, const Vec3& position, const Quat& rotation,
                        Transform* parent = nullptr);
template <class T>
T* Instantiate(const T& componentOnOriginal, const Vec3& position, const Quat& rotation, Transform* parent = nullptr) {
  GameObject* g = Instantiate(componentOnOriginal.gameObject(), position, rotation, parent);
  return g ? g->GetComponent<T>() : nullptr;
}

// Like Instantiate, but the copy's hooks wait for Runtime::Awaken (content loaders).
GameObject* InstantiateDeferred(const GameObject& original, Transform* parent);

// Removal at the end of the frame (after `delay` seconds of game time, when given).
void Destroy(GameObject* object, float delay = 0);
void Destroy(Component* component, float delay = 0);
void DontDestroyOnLoad(GameObject* object);

template <class T>
T* FindObjectOfType(bool includeInactive = false);
template <class T>
std::vector<T*> FindObjectsOfType(bool includeInactive = false);

// Component template bodies that need GameObject.
template <class T>
T* Component::GetComponent() const {
  return gameObject_->GetComponent<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
  return gameObject_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
  return gameObject_->GetComponentInParent<T>();
}
template <class T>
std::vector<T*> Component::GetComponentsInChildren(bool includeInactive) const {
  return gameObject_->GetComponentsInChildren<T>(includeInactive);
}

}  // namespace engine
