#pragma once
#include "engine/core/component.h"

namespace engine {
class Rigidbody;
}

namespace patroller {

// A light fitting that goes when its piece breaks loose: once the body holding it is no
// longer kinematic, the fitting's object is removed. Without a body it stays for good.
class BreakableLight : public engine::Component {
 public:
  void Start() override;
  void Update() override;

 private:
  engine::Ref<engine::Rigidbody> rb_;
};

}  // namespace patroller
