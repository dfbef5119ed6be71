/*
 * Tells the content registry which physics enums and components exist, by what names, and how each
 * named field reaches the C++ object. Rigidbody fields go through setters, while collider and
 * joint fields are bound straight to data members. The strings are the lookup keys, separate from
 * the C++ names, so renaming a member leaves them alone but changing a string changes what content
 * must say.
 */
#include "engine/physics/register.h"

#include "engine/content/registry.h"
#include "engine/physics/collider.h"
#include "engine/physics/joint.h"
#include "engine/physics/rigidbody.h"

namespace engine {

void RegisterPhysics(Registry& r) {
  r.Enum<CollisionDetectionMode>("CollisionDetectionMode",
                                 {{"Discrete", CollisionDetectionMode::Discrete},
                                  {"Continuous", CollisionDetectionMode::Continuous},
                                  {"ContinuousDynamic", CollisionDetectionMode::ContinuousDynamic},
                                  {"ContinuousSpeculative", CollisionDetectionMode::ContinuousSpeculative}});
  // The combined values stand beside the single axes, so one name can freeze a whole group.
  r.Enum<RigidbodyConstraints>("RigidbodyConstraints", {{"None", RigidbodyConstraints::None},
                                                        {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
                                                        {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
                                                        {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
                                                        {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
                                                        {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
                                                        {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
                                                        {"FreezePosition", RigidbodyConstraints::FreezePosition},
                                                        {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
                                                        {"FreezeAll", RigidbodyConstraints::FreezeAll}});
  // Bound to setters because a body's properties are pushed to the simulation when a setter
  // changes them; writing a member directly would skip that.
  r.Component<Rigidbody>("Rigidbody")
      .Field("mass", &Rigidbody::SetMass)
      .Field("drag", &Rigidbody::SetDrag)
      .Field("angularDrag", &Rigidbody::SetAngularDrag)
      .Field("useGravity", &Rigidbody::SetUseGravity)
      .Field("isKinematic", &Rigidbody::SetIsKinematic)
      .Field("collisionDetectionMode", &Rigidbody::SetCollisionDetectionMode)
      .Field("constraints", &Rigidbody::SetConstraints)
      .Method("WakeUp", &Rigidbody::WakeUp)
      .Method("Sleep", &Rigidbody::Sleep);
  // The trigger flag and centre are members of the Collider base, yet they are listed again for
  // each collider type that offers them; a new shared field has to be added to each block.
  r.Component<BoxCollider>("BoxCollider")
      .Field("isTrigger", &Collider::isTrigger)
      .Field("center", &Collider::center)
      .Field("size", &BoxCollider::size);
  r.Component<SphereCollider>("SphereCollider")
      .Field("isTrigger", &Collider::isTrigger)
      .Field("center", &Collider::center)
      .Field("radius", &SphereCollider::radius);
  r.Component<CapsuleCollider>("CapsuleCollider")
      .Field("isTrigger", &Collider::isTrigger)
      .Field("center", &Collider::center)
      .Field("radius", &CapsuleCollider::radius)
      .Field("height", &CapsuleCollider::height)
      .Field("direction", &CapsuleCollider::direction);
  // No centre is offered here, unlike the other three shapes.
  r.Component<MeshCollider>("MeshCollider")
      .Field("isTrigger", &Collider::isTrigger)
      .Field("vertices", &MeshCollider::vertices)
      .Field("triangles", &MeshCollider::triangles);
  // Both names create the same Joint class with the same fields, so a field added in this loop
  // appears under both.
  for (const char* name : {"Joint", "CharacterJoint"})
    r.Component<Joint>(name)
        .Field("connectedBody", &Joint::connectedBody)
        .Field("anchor", &Joint::anchor)
        .Field("axis", &Joint::axis)
        .Field("swingLimit", &Joint::swingLimit)
        .Field("twistLimit", &Joint::twistLimit);
}

}  // namespace engine
