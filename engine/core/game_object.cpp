/*
 * Builds and changes the tree of game objects: creation, activation, moving, cloning and handing
 * objects over for destruction. One unique_ptr owns an object, in its parent's children_ or its
 * scene's roots_, and a move hands that pointer to another list. Active state is settled in
 * UpdateActiveInHierarchy, which runs component hooks down the tree except on deferred objects.
 * Instantiate clones with hooks held back, remaps references, and only then awakens the copy.
 * Changes at or just below an object with a cached lookup raise walkedEpoch_, which tells walkers
 * to rebuild.
 */
#include "engine/core/game_object.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace engine {

// Leaves the object inactive and without an owner; the creator links it and then calls
// UpdateActiveInHierarchy. The transform comes first in components_, so the destructor, which pops
// from the back, frees it last.
GameObject::GameObject(std::string n, Scene* scene, bool deferred)
    : name(std::move(n)), deferred_(deferred), scene_(scene) {
  auto t = std::unique_ptr<Transform>(new Transform());
  t->gameObject_ = this;
  t->typeName_ = "Transform";
  transform_ = t.get();
  components_.push_back(std::move(t));
}

GameObject::~GameObject() {
  // Children first, then components in reverse order of addition.
  children_.clear();
  // IsWalked reads lookupCached_, so the epoch must rise before that flag is cleared.
  if (IsWalked()) ++walkedEpoch_;
  lookupCached_ = false;
  while (!components_.empty()) components_.pop_back();
}

GameObject* GameObject::CreateImpl(std::string name, Transform* parent, bool deferred) {
  Runtime& rt = Runtime::Get();
  Scene* scene = parent ? parent->gameObject().scene() : &rt.ActiveScene();
  // Under a deferred parent the child is deferred too, or its hooks would run before the tree is
  // awakened.
  bool inheritDeferred = parent && parent->gameObject().deferred_;
  auto* g = new GameObject(std::move(name), scene, deferred || inheritDeferred);
  std::unique_ptr<GameObject> owned(g);
  if (parent) {
    g->parent_ = &parent->gameObject();
    parent->gameObject().children_.push_back(std::move(owned));
    g->UpdateActiveInHierarchy(parent->gameObject().IsActiveInHierarchy());
  } else {
    scene->roots_.push_back(std::move(owned));
    g->UpdateActiveInHierarchy(true);
  }
  // Under an inactive parent the update above returns early, so the arrival is recorded here.
  g->NoteWalkedChange();
  return g;
}

GameObject* GameObject::Create(std::string name, Transform* parent) {
  return CreateImpl(std::move(name), parent, false);
}
GameObject* GameObject::CreateDeferred(std::string name, Transform* parent) {
  return CreateImpl(std::move(name), parent, true);
}

GameObject* GameObject::CreateDeferredIn(Scene& scene, std::string name) {
  auto* g = new GameObject(std::move(name), &scene, true);
  scene.roots_.push_back(std::unique_ptr<GameObject>(g));
  g->UpdateActiveInHierarchy(true);
  return g;
}

GameObject* GameObject::Find(std::string_view path) {
  // For "A/B/C" first is "A" and "B/C" goes to Transform::Find; without a slash first is the whole
  // string.
  std::string_view first = path.substr(0, path.find('/'));
  bool isPath = first.size() != path.size();
  GameObject* found = nullptr;
  for (Scene* s : Runtime::Get().Scenes()) {
    for (auto& r : s->roots_) {
      if (isPath) {
        if (r->name == first && r->activeInHierarchy_) {
          Transform* t = r->transform_->Find(path.substr(first.size() + 1));
          if (t && t->gameObject().activeInHierarchy_) return &t->gameObject();
        }
        continue;
      }
      r->WalkMutable([&](GameObject& g) {
        // Returning false skips only the children; siblings are still visited, so found is tested
        // to keep the first match. Skipping below an inactive object loses nothing, as its
        // descendants are inactive too.
        if (found || !g.activeInHierarchy_) return false;
        if (g.name == path) found = &g;
        return !found;
      });
      if (found) return found;
    }
  }
  return found;
}

void GameObject::SetLayer(int layer) {
  // An out-of-range layer is ignored and the old one stays.
  if (layer < 0 || layer > 31 || layer == layer_) return;
  layer_ = layer;
  for (size_t i = 0; i < components_.size(); ++i) components_[i]->OnLayerChanged();
}

void GameObject::SetActive(bool on) {
  if (activeSelf_ == on) return;
  activeSelf_ = on;
  UpdateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

void GameObject::UpdateActiveInHierarchy(bool parentActive) {
  bool now = parentActive && activeSelf_;
  // Children depend on this flag alone from above, so if it is unchanged nothing below can change.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  NoteWalkedChange();
  // Deferred objects and those marked for destroy still get the new flag, but no hooks.
  if (!deferred_ && !markedForDestroy_) {
    Runtime& rt = Runtime::Get();
    for (size_t i = 0; i < components_.size(); ++i) {
      Component* c = components_[i].get();
      if (c->destroyed_) continue;
      if (now) {
        if (!c->awoken_) {
          // Set before the call, so an Awake that toggles the object is not entered twice.
          c->awoken_ = true;
          c->Awake();
        }
        // Awake may have deactivated the object or already led to OnEnable, so these flags are
        // read again.
        if (c->enabled_ && !c->enabledCalled_ && activeInHierarchy_) {
          c->enabledCalled_ = true;
          c->OnEnable();
          rt.ComponentEnabled(*c);
        }
      } else {
        if (c->enabledCalled_) {
          c->enabledCalled_ = false;
          c->OnDisable();
        }
        rt.StopRoutines(*c);
      }
    }
  }
  // Passes the field rather than now, because a hook above may have switched the object again.
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->UpdateActiveInHierarchy(activeInHierarchy_);
}

// On an active object that is not deferred, Awake and OnEnable run before this returns, so fields
// the caller sets afterwards come too late for them. Otherwise the hooks wait for activation or
// awakening.
void GameObject::Attach(std::unique_ptr<Component> c) {
  Component* raw = c.get();
  raw->gameObject_ = this;
  if (raw->hearsTriggers_) ++Component::triggerListenerEpoch_;
  components_.push_back(std::move(c));
  // Must precede the reset below, after which IsWalked would be false.
  NoteWalkedChange();
  lookupCached_ = false;
  if (activeInHierarchy_ && !deferred_ && !markedForDestroy_) {
    raw->awoken_ = true;
    raw->Awake();
    if (raw->enabled_ && activeInHierarchy_ && !raw->destroyed_) {
      raw->enabledCalled_ = true;
      raw->OnEnable();
      Runtime::Get().ComponentEnabled(*raw);
    }
  }
}

// Moves the owning pointer between lists, holding it in self meanwhile so the object outlives the
// erase. If the old owner does not hold it, nothing changes.
void GameObject::Reparent(GameObject* newParent) {
  std::unique_ptr<GameObject> self;
  auto take = [&](std::vector<std::unique_ptr<GameObject>>& v) {
    auto it = std::find_if(v.begin(), v.end(), [&](auto& p) { return p.get() == this; });
    if (it != v.end()) {
      self = std::move(*it);
      v.erase(it);
    }
  };
  if (parent_) take(parent_->children_);
  else if (scene_) take(scene_->roots_);
  if (!self) return;
  // Called on both sides of the parent_ change, so a cached lookup on either the old or the new
  // parent counts.
  NoteWalkedChange();
  parent_ = newParent;
  NoteWalkedChange();
  if (newParent) {
    Scene* s = newParent->scene_;
    WalkMutable([&](GameObject& g) {
      g.scene_ = s;
      return true;
    });
    newParent->children_.push_back(std::move(self));
  } else {
    scene_->roots_.push_back(std::move(self));
  }
  UpdateActiveInHierarchy(newParent ? newParent->activeInHierarchy_ : true);
  for (size_t i = 0; i < components_.size(); ++i) components_[i]->OnHierarchyChanged();
}

void GameObject::Walk(const std::function<bool(const GameObject&)>& visit) const {
  if (!visit(*this)) return;
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->Walk(visit);
}
void GameObject::WalkMutable(const std::function<bool(GameObject&)>& visit) {
  if (!visit(*this)) return;
  for (size_t i = 0; i < children_.size(); ++i) children_[i]->WalkMutable(visit);
}

Scene::~Scene() = default;
void Scene::Walk(const std::function<bool(const GameObject&)>& visit) const {
  for (size_t i = 0; i < roots_.size(); ++i) roots_[i]->Walk(visit);
}

// ---- Instantiate -----------------------------------------------------------------------

namespace {
// Copies parents before children, all deferred, so no hook sees a half-built tree. The map pairs
// originals with copies for the later remapping; copies lists the components that need it.
GameObject* CloneTree(const GameObject& src, Transform* parent, std::unordered_map<const Object*, Object*>& map,
                      std::vector<Component*>& copies) {
  GameObject* g = GameObject::CreateDeferred(src.name, parent);
  g->tag = src.tag;
  g->SetLayer(src.layer());
  if (!src.IsActiveSelf()) g->SetActive(false);
  map[&src] = g;
  const Transform& st = src.transform();
  Transform& t = g->transform();
  t.SetLocalPosition(st.localPosition());
  t.SetLocalRotation(st.localRotation());
  t.SetLocalScale(st.localScale());
  map[&st] = &t;
  for (auto& c : src.components()) {
    // The new object already has its own transform, so only the local pose was copied above.
    if (c.get() == &st) continue;
    if (!c->cloneFn_) {
      log::Warn("Instantiate: component {} on '{}' cannot be copied; skipped", c->typeName_ ? c->typeName_ : "?",
                src.name);
      continue;
    }
    Component* copy = g->AddComponent(c->cloneFn_(*c));
    map[c.get()] = copy;
    copies.push_back(copy);
  }
  for (auto& ch : src.children()) CloneTree(*ch, &t, map, copies);
  return g;
}
}  // namespace

GameObject* Instantiate(const GameObject& original, Transform* parent) {
  Runtime& rt = Runtime::Get();
  std::unordered_map<const Object*, Object*> map;
  std::vector<Component*> copies;
  bool parentDeferred = parent && parent->gameObject().IsDeferred();
  GameObject* g = CloneTree(original, parent, map, copies);
  // Remapping comes before Awaken, so hooks already see references into the copy.
  if (Runtime::remapRefs)
    for (Component* c : copies) Runtime::remapRefs(*c, map);
  // Under a deferred parent the copy stays deferred and waits for that tree to be awakened.
  if (!parentDeferred) rt.Awaken(*g);
  return g;
}

GameObject* InstantiateDeferred(const GameObject& original, Transform* parent) {
  std::unordered_map<const Object*, Object*> map;
  std::vector<Component*> copies;
  GameObject* g = CloneTree(original, parent, map, copies);
  if (Runtime::remapRefs)
    for (Component* c : copies) Runtime::remapRefs(*c, map);
  return g;
}

GameObject* Instantiate(const GameObject& original, const Vec3& position, const Quat& rotation, Transform* parent) {
  Runtime& rt = Runtime::Get();
  std::unordered_map<const Object*, Object*> map;
  std::vector<Component*> copies;
  bool parentDeferred = parent && parent->gameObject().IsDeferred();
  GameObject* g = CloneTree(original, parent, map, copies);
  // Placed before Awaken, so Awake and OnEnable find the copy at its final pose.
  g->transform().SetPositionAndRotation(position, rotation);
  if (Runtime::remapRefs)
    for (Component* c : copies) Runtime::remapRefs(*c, map);
  if (!parentDeferred) rt.Awaken(*g);
  return g;
}

void Destroy(GameObject* object, float delay) {
  if (object) Runtime::Get().QueueDestroy(object, delay);
}
void Destroy(Component* component, float delay) {
  if (!component || dynamic_cast<Transform*>(component)) return;  // a transform goes with its object
  Runtime::Get().QueueDestroy(component, delay);
}

// Keeps the whole tree: given a child, it moves the child's root and everything below it.
void DontDestroyOnLoad(GameObject* object) {
  if (!object) return;
  Runtime& rt = Runtime::Get();
  Transform* root = object->transform().root();
  GameObject& r = root->gameObject();
  if (r.scene() == &rt.DontDestroyScene()) return;
  // Move the whole root into the kept scene.
  r.transform().SetParent(nullptr);
  Scene* from = r.scene();
  auto& roots = from->roots_;
  auto it = std::find_if(roots.begin(), roots.end(), [&](auto& p) { return p.get() == &r; });
  if (it == roots.end()) return;
  // The pointer is taken out first; erasing the slot while it still owned the object would delete
  // it.
  std::unique_ptr<GameObject> owned = std::move(*it);
  roots.erase(it);
  Scene& kept = rt.DontDestroyScene();
  owned->WalkMutable([&](GameObject& g) {
    g.scene_ = &kept;
    return true;
  });
  kept.roots_.push_back(std::move(owned));
}
}  // namespace engine
