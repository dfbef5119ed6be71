#include "engine/content/prefab.h"

#include "engine/content/content_system.h"

namespace engine {

GameObject* Prefab::prototype() const {
  if (!prototype_ && !name_.empty()) {
    Runtime* rt = Runtime::Current();
    auto* content = rt ? rt->GetSystem<content::ContentSystem>() : nullptr;
    if (content) prototype_ = content->LoadTemplate(name_);
  }
  return prototype_;
}

GameObject* Instantiate(const Prefab& prefab, Transform* parent) {
  GameObject* proto = prefab.prototype();
  if (!proto && !prefab.name().empty()) proto = Resources::Load(prefab.name()).prototype();
  return proto ? Instantiate(*proto, parent) : nullptr;
}
GameObject* Instantiate(const Prefab& prefab, const Vec3& position, const Quat& rotation, Transform* parent) {
  GameObject* proto = prefab.prototype();
  if (!proto && !prefab.name().empty()) proto = Resources::Load(prefab.name()).prototype();
  return proto ? Instantiate(*proto, position, rotation, parent) : nullptr;
}

Prefab Resources::Load(const std::string& name) {
  // With no content at all (a scene built in code) there is no template either; services
  // that have a fallback for a missing template use it.
  Runtime* rt = Runtime::Current();
  auto* content = rt ? rt->GetSystem<content::ContentSystem>() : nullptr;
  GameObject* g = content ? content->LoadTemplate(name) : nullptr;
  return g ? Prefab(g, name) : Prefab();
}
Asset* Resources::LoadAssetByName(const std::string& name, std::type_index type) {
  return content::ContentSystem::Get().LoadAsset(name, type);
}

}  // namespace engine
