#pragma once
#include <string_view>

#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {

// Position, rotation and scale relative to the parent. The hierarchy itself is kept by
// GameObject; these are the familiar accessors over it. World values are cached and
// recomputed on demand after a change anywhere above.
class Transform final : public Component {
 public:
  Vec3 localPosition() const { return localPosition_; }
  Quat localRotation() const { return localRotation_; }
  Vec3 localScale() const { return localScale_; }
  Vec3 localEulerAngles() const { return math::EulerAngles(localRotation_); }
  void SetLocalPosition(const Vec3& p);
  void SetLocalRotation(const Quat& q);
  void SetLocalScale(const Vec3& s);
  void SetLocalEulerAngles(const Vec3& e) { SetLocalRotation(math::Euler(e)); }

  // Inline: most reads find the world values cached (physics and the game ask them of
  // every moved object each step).
  Vec3 position() const { return Vec3(localToWorldMatrix()[3]); }
  Quat rotation() const {
    localToWorldMatrix();
    return worldRotation_;
  }
  Vec3 lossyScale() const {
    localToWorldMatrix();
    return worldScale_;
  }
  Vec3 eulerAngles() const { return math::EulerAngles(rotation()); }
  void SetPosition(const Vec3& p);
  void SetRotation(const Quat& q);
  void SetEulerAngles(const Vec3& e) { SetRotation(math::Euler(e)); }
  void SetPositionAndRotation(const Vec3& p, const Quat& q);

  Vec3 forward() const { return rotation() * math::Forward(); }
  Vec3 right() const { return rotation() * math::Right(); }
  Vec3 up() const { return rotation() * math::Up(); }

  const Mat4& localToWorldMatrix() const {
    if (dirty_) Refresh();
    return world_;
  }
  Mat4 worldToLocalMatrix() const { return glm::inverse(localToWorldMatrix()); }
  Vec3 TransformPoint(const Vec3& p) const { return Vec3(localToWorldMatrix() * Vec4(p, 1)); }
  Vec3 InverseTransformPoint(const Vec3& p) const;
  Vec3 TransformDirection(const Vec3& d) const { return rotation() * d; }
  Vec3 InverseTransformDirection(const Vec3& d) const { return glm::inverse(rotation()) * d; }

  void LookAt(const Vec3& worldPoint, const Vec3& worldUp = math::Up());
  void Rotate(const Vec3& eulerDegrees);  // in local space
  void Translate(const Vec3& delta) { SetPosition(position() + delta); }

  Transform* parent() const;
  // Keeps the world pose by default, as editors do; false keeps the local values.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const;
  Transform* GetChild(int index) const;
  int GetSiblingIndex() const;
  // A direct child by name, or a path of names separated by '/'.
  Transform* Find(std::string_view nameOrPath) const;
  bool IsChildOf(const Transform& other) const;  // true for itself too
  Transform* root() const;

  // Set whenever the world pose changes; cleared by whoever watches it (physics).
  bool hasChanged = true;

 private:
  friend class GameObject;
  void MarkDirty();
  void Refresh() const;  // the world values from the local ones and the parent's
  Vec3 localPosition_{0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1};
  mutable Mat4 world_{1};
  mutable Quat worldRotation_{1, 0, 0, 0};
  mutable Vec3 worldScale_{1};
  mutable bool dirty_ = true;
};

}  // namespace engine
