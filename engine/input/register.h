#pragma once

namespace engine {
class Registry;
// Names content can use from this folder: the Key enum ("altKey": "Escape").
void RegisterInput(Registry& r);
}  // namespace engine
