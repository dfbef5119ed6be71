#pragma once
#include "engine/core/component.h"
#include "engine/core/math.h"

namespace engine {
class NavMeshAgent;
}

namespace patroller {

// Wanders: walks to a random point of the snowman area and picks a new one every drawn
// `switchPosTime`. Its removal, for whatever reason, lowers the area's count.
class Snowman : public engine::Component {
 public:
  engine::Vec2 switchPosTimeRange{3, 6};

  float switchPosTime() const { return switchPosTime_; }

  void Start() override;
  void Update() override;
  void OnDestroy() override;

 private:
  void GoSomewhere();
  engine::Ref<engine::NavMeshAgent> agent_;
  float switchPosTime_ = 0;
};

}  // namespace patroller
