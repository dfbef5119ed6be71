#pragma once
namespace engine {
class Registry;
}
namespace patroller {
// The battle controller, the gunship, time, camera and haptic services.
void RegisterBattleController(engine::Registry& r);
}  // namespace patroller
