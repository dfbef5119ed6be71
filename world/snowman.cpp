/*
 * Moves a snowman by giving its agent a new point at Start and whenever the countdown in Update
 * runs out. The area is looked up through its static instance each time, so without one no
 * destination is set and no count is changed.
 */
#include "world/snowman.h"

#include "engine/core/game_object.h"
#include "engine/core/time.h"
#include "engine/nav/nav_mesh_agent.h"
#include "tween/vector_utils.h"
#include "world/snowman_area.h"

namespace patroller {

void Snowman::GoSomewhere() {
  SnowmanArea* area = SnowmanArea::instance.Get();
  engine::NavMeshAgent* agent = agent_.Get();
  if (!area || !agent) return;
  engine::Vec3 p = area->RandomPos();
  p.y = 0;
  agent->SetDestination(p);
}

void Snowman::Start() {
  agent_ = GetComponent<engine::NavMeshAgent>();
  GoSomewhere();
  switchPosTime_ = VectorUtils::Random(switchPosTimeRange);
}

void Snowman::Update() {
  switchPosTime_ -= engine::Time::deltaTime;
  if (switchPosTime_ <= 0) {
    switchPosTime_ = VectorUtils::Random(switchPosTimeRange);
    GoSomewhere();
  }
}

void Snowman::OnDestroy() {
  if (SnowmanArea* area = SnowmanArea::instance.Get()) area->SetSnowmanCount(area->SnowmanCount() - 1);
}

}  // namespace patroller
