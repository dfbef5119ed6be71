#pragma once
#include "engine/core/component.h"

namespace engine {
class Rigidbody;
}

namespace patroller {

// A light fitting that goes when it breaks loose: once its own body is no longer
// kinematic, the fitting's object is removed. Without a body of its own it stays for good.
class BreakableLight : public engine::Component {
 public:
  void Start() override;
  void Update() override;

 private:
  engine::Ref<engine::Rigidbody> rb_;
};

}  // namespace patroller
