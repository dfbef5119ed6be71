/*
 * Walks an object along the corners of a planned path. SetDestination fetches the corners through
 * NavMesh, and Update spends speed times frame time on them, with next_ marking the corner headed
 * for. Paths run at the feet, so baseOffset is taken off the transform's position before planning
 * or stepping and put back before placing the object.
 */
#include "engine/nav/nav_mesh_agent.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"

namespace engine {

bool NavMeshAgent::SetDestination(const Vec3& target) {
  destination_ = target;
  Vec3 feet = transform().position() - Vec3(0, baseOffset, 0);
  NavMeshPath p;
  if (!NavMesh::CalculatePath(feet, target, p)) {
    // A failed plan also drops the old path, so the agent stops instead of walking on to its
    // former goal.
    ResetPath();
    return false;
  }
  path_ = std::move(p);
  // Corner 0 is where the path starts, so the first one to walk to is 1.
  next_ = path_.corners.size() > 1 ? 1 : 0;
  return true;
}

float NavMeshAgent::remainingDistance() const {
  if (path_.corners.empty()) return 0;
  float d = 0;
  Vec3 at = transform().position() - Vec3(0, baseOffset, 0);
  for (size_t i = next_; i < path_.corners.size(); ++i) {
    d += glm::length(path_.corners[i] - at);
    at = path_.corners[i];
  }
  return d;
}

void NavMeshAgent::ResetPath() {
  path_ = {};
  next_ = 0;
  velocity_ = Vec3(0);
}

bool NavMeshAgent::Warp(const Vec3& position) {
  NavMeshHit hit;
  if (!NavMesh::SamplePosition(position, hit, 2.0f)) return false;
  ResetPath();
  transform().SetPosition(hit.position + Vec3(0, baseOffset, 0));
  return true;
}

void NavMeshAgent::Update() {
  velocity_ = Vec3(0);
  if (path_.corners.empty() || isStopped) return;
  float dt = Time::deltaTime;
  if (dt <= 0) return;
  Vec3 at = transform().position() - Vec3(0, baseOffset, 0);
  float budget = speed * dt;
  Vec3 heading(0);
  // Corners are consumed in order; the budget of one frame may pass several.
  while (next_ < path_.corners.size() && budget > 0) {
    const bool last = next_ + 1 == path_.corners.size();
    Vec3 to = path_.corners[next_] - at;
    float d = glm::length(to);
    float stopAt = last ? stoppingDistance : 0;
    if (d - stopAt <= budget) {
      // Clamped because d - stopAt is negative when the agent already stands within
      // stoppingDistance; a negative step would back it away and enlarge the budget.
      float step = std::max(d - stopAt, 0.f);
      if (d > 1e-6f) {
        heading = to / d;
        at += heading * step;
      }
      budget -= step;
      if (last) {
        path_.corners.clear();
        next_ = 0;
        break;
      }
      ++next_;
    } else {
      heading = to / d;
      at += heading * budget;
      budget = 0;
    }
  }
  Vec3 before = transform().position();
  transform().SetPosition(at + Vec3(0, baseOffset, 0));
  velocity_ = (transform().position() - before) / dt;
  Vec3 flat(heading.x, 0, heading.z);
  if (updateRotation && glm::length(flat) > 1e-4f) {
    Quat want = math::LookRotation(math::Normalized(flat));
    Quat have = transform().rotation();
    float angle = glm::degrees(glm::angle(glm::inverse(have) * want));
    float maxTurn = angularSpeed * dt;
    // With angularSpeed 120 and dt 0.1 maxTurn is 12 degrees, so an angle of 48 gives t = 0.25.
    float t = angle <= maxTurn || angle < 1e-3f ? 1.f : maxTurn / angle;
    transform().SetRotation(glm::normalize(glm::slerp(have, want, t)));
  }
}

}  // namespace engine
