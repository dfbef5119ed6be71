#pragma once
// Templates ("PF Bullet") and copying them into the running scene.
#include <string>
#include <typeindex>

#include "engine/content/asset.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace engine {

// An object template loaded by name ("PF Bullet"). Instantiate copies its prototype.
class Prefab {
 public:
  Prefab() = default;
  Prefab(GameObject* prototype, std::string name) : prototype_(prototype), name_(std::move(name)) {}
  // A template named in content is loaded on first use (null when there is no such
  // template or no content system).
  GameObject* prototype() const;
  const std::string& name() const { return name_; }
  explicit operator bool() const { return prototype() != nullptr; }
  bool operator==(const Prefab& o) const { return prototype_ == o.prototype_; }
  template <class T>
  T* Get() const {
    GameObject* p = prototype();
    return p ? p->GetComponent<T>() : nullptr;
  }

 private:
  mutable GameObject* prototype_ = nullptr;
  std::string name_;
};

GameObject* Instantiate(const Prefab& prefab, Transform* parent = nullptr);
GameObject* Instantiate(const Prefab& prefab, const Vec3& position, const Quat& rotation, Transform* parent = nullptr);
template <class T>
T* Instantiate(const Prefab& prefab, const Vec3& position, const Quat& rotation, Transform* parent = nullptr) {
  GameObject* g = Instantiate(prefab, position, rotation, parent);
  return g ? g->GetComponent<T>() : nullptr;
}

// Loads templates and assets by name from the content folder.
class Resources {
 public:
  // The template's prototype; an empty Prefab when there is no such template.
  static Prefab Load(const std::string& templateName);
  template <class T>
  static T* LoadAsset(const std::string& name) {
    return dynamic_cast<T*>(LoadAssetByName(name, std::type_index(typeid(T))));
  }
  static Asset* LoadAssetByName(const std::string& name, std::type_index type);
};

}  // namespace engine
