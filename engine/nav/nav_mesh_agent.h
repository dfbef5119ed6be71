#pragma once
#include "engine/core/component.h"
#include "engine/nav/nav_mesh.h"

namespace engine {

// Walks its object along the walkable area to a destination at `speed`, turning towards
// where it goes. Moves in Update with the scaled frame time, so pause stops it.
class NavMeshAgent : public Component {
 public:
  float speed = 3.5f;  // metres per second
  float angularSpeed = 120;  // degrees per second about the vertical
  float stoppingDistance = 0;  // stops this far from the destination
  float baseOffset = 0;  // height of the object's origin above the walkable surface
  bool updateRotation = true;

  // Plans a path from where the agent stands. A destination off the area sends the agent
  // to the nearest point it can reach. False when there is no area or the agent is not on it.
  bool SetDestination(const Vec3& target);
  Vec3 destination() const { return destination_; }
  bool HasPath() const { return !path_.corners.empty(); }
  const NavMeshPath& path() const { return path_; }
  float remainingDistance() const;
  bool isStopped = false;
  void ResetPath();
  // Places the agent at the nearest walkable point within 2 m; false when there is none.
  bool Warp(const Vec3& position);
  Vec3 velocity() const { return velocity_; }

  void Update() override;

 private:
  NavMeshPath path_;
  size_t next_ = 0;
  Vec3 destination_{0};
  Vec3 velocity_{0};
};

}  // namespace engine
