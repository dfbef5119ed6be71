#pragma once
namespace engine {
class Registry;
}
namespace patroller::app {
// Small components for the demo scenes that show the engine running.
void RegisterDemo(engine::Registry& r);
}  // namespace patroller::app
