/*
 * Keeps each object's local pose as the source of truth and its world pose as a cache. Setters
 * write local values, converting world input through the parent, and then mark the whole subtree
 * dirty. A later read of a world value calls Refresh, which first brings the parents up to date.
 * Parent and child links belong to GameObject, so hierarchy calls here read or change them there.
 */
#include "engine/core/transform.h"

#include "engine/core/game_object.h"

namespace engine {

void Transform::MarkDirty() {
  // Already dirty and unseen since: its subtree is too (a child's matrix is only cleaned
  // through its parents', and hasChanged is cleared by whoever then reads the pose), so
  // each bone of a pose need not walk everything below it again.
  if (dirty_ && hasChanged) return;
  // A read clears dirty_ but leaves hasChanged set, so the next move still walks down and reaches
  // descendants that were read in between.
  dirty_ = true;
  hasChanged = true;
  for (auto& c : gameObject().children_) c->transform_->MarkDirty();
}

void Transform::SetLocalPosition(const Vec3& p) {
  localPosition_ = p;
  MarkDirty();
}
void Transform::SetLocalRotation(const Quat& q) {
  localRotation_ = glm::normalize(q);
  MarkDirty();
}
void Transform::SetLocalScale(const Vec3& s) {
  localScale_ = s;
  MarkDirty();
}

void Transform::Refresh() const {
  Mat4 local = math::TRS(localPosition_, localRotation_, localScale_);
  if (Transform* p = parent()) {
    // This call must come first: it refreshes the parent, and so makes the parent's cached
    // rotation and scale, read directly below, current.
    world_ = p->localToWorldMatrix() * local;
    worldRotation_ = glm::normalize(p->worldRotation_ * localRotation_);
    // Multiplied axis by axis, without regard to rotation: (1, 2, 3) under (2, 2, 2) gives (2, 4,
    // 6).
    worldScale_ = localScale_ * p->worldScale_;
  } else {
    world_ = local;
    worldRotation_ = localRotation_;
    worldScale_ = localScale_;
  }
  dirty_ = false;
}

Vec3 Transform::InverseTransformPoint(const Vec3& p) const {
  // The matrix is affine (rotation and scale, then a move): invert its 3x3 part alone.
  const Mat4& m = localToWorldMatrix();
  // For a parent at (10, 0, 0), yawed 90 degrees and scaled by 2, the point (10, 0, 5) becomes (0,
  // 0, 5) after the subtraction and (-2.5, 0, 0) after the inverse.
  return glm::inverse(glm::mat3(m)) * (p - Vec3(m[3]));
}

void Transform::SetPosition(const Vec3& p) {
  Transform* par = parent();
  SetLocalPosition(par ? par->InverseTransformPoint(p) : p);
}
void Transform::SetRotation(const Quat& q) {
  Transform* par = parent();
  SetLocalRotation(par ? glm::inverse(par->rotation()) * q : q);
}
void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
  // One parent look-up and one dirty walk for both (physics writes every moving body so).
  if (Transform* par = parent()) {
    // InverseTransformPoint refreshes the parent, so its worldRotation_ can be read directly on
    // the next line.
    localPosition_ = par->InverseTransformPoint(p);
    localRotation_ = glm::normalize(glm::inverse(par->worldRotation_) * q);
  } else {
    localPosition_ = p;
    localRotation_ = glm::normalize(q);
  }
  MarkDirty();
}

void Transform::LookAt(const Vec3& worldPoint, const Vec3& worldUp) {
  Vec3 d = worldPoint - position();
  // A point this close gives no usable direction, so the rotation stays as it is.
  if (glm::length(d) < 1e-6f) return;
  SetRotation(math::LookRotation(d, worldUp));
}

void Transform::Rotate(const Vec3& eulerDegrees) { SetLocalRotation(localRotation_ * math::Euler(eulerDegrees)); }

Transform* Transform::parent() const {
  GameObject* p = gameObject().parent_;
  return p ? p->transform_ : nullptr;
}

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  if (newParent == parent()) return;
  if (newParent && newParent->IsChildOf(*this)) return;  // would make a cycle
  // The world pose has to be read before Reparent, while the old parent still determines it.
  Vec3 wp = position();
  Quat wr = rotation();
  Vec3 ws = lossyScale();
  gameObject().Reparent(newParent ? &newParent->gameObject() : nullptr);
  if (worldPositionStays) {
    if (newParent) {
      localPosition_ = newParent->InverseTransformPoint(wp);
      localRotation_ = glm::normalize(glm::inverse(newParent->rotation()) * wr);
      Vec3 ps = newParent->lossyScale();
      // An axis on which the parent's scale is zero gets 0 instead of a division by zero. World
      // size 5 under a parent scale of 2 gives 2.5.
      localScale_ = Vec3(ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0, ps.z != 0 ? ws.z / ps.z : 0);
    } else {
      localPosition_ = wp;
      localRotation_ = wr;
      localScale_ = ws;
    }
  }
  // Needed even when the local values are kept, since the same values under another parent give a
  // new world pose.
  MarkDirty();
}

int Transform::childCount() const { return static_cast<int>(gameObject().children_.size()); }
Transform* Transform::GetChild(int index) const {
  auto& ch = gameObject().children_;
  if (index < 0 || index >= static_cast<int>(ch.size())) return nullptr;
  return ch[static_cast<size_t>(index)]->transform_;
}
int Transform::GetSiblingIndex() const {
  GameObject* p = gameObject().parent_;
  if (!p) return 0;
  for (size_t i = 0; i < p->children_.size(); ++i)
    if (p->children_[i].get() == &gameObject()) return static_cast<int>(i);
  return 0;
}

// Takes one name per round: "b/c" finds child b, then looks for c below it. The first sibling with
// a matching name wins, without trying later ones if the rest of the path fails. An empty path
// returns this transform.
Transform* Transform::Find(std::string_view path) const {
  const Transform* cur = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    Transform* next = nullptr;
    for (auto& c : cur->gameObject().children_)
      if (c->name == part) {
        next = c->transform_;
        break;
      }
    if (!next) return nullptr;
    cur = next;
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Transform*>(cur);
}

// SetParent asks this before linking, which keeps the upward walks here and in root() from looping
// forever.
bool Transform::IsChildOf(const Transform& other) const {
  for (const Transform* t = this; t; t = t->parent())
    if (t == &other) return true;
  return false;
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent()) t = t->parent();
  return const_cast<Transform*>(t);
}
}  // namespace engine
