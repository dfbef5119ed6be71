/*
 * Keeps one process-wide table of 32 layer names, filled with defaults on first use, which lookups
 * read and SetName and ResetToDefaults change in place.
 */
#include "engine/core/layers.h"

namespace engine {

std::array<std::string, 32>& Layers::Names() {
  static std::array<std::string, 32> names = [] {
    std::array<std::string, 32> n;
    n[0] = "Default";
    n[1] = "TransparentFX";
    n[2] = "Ignore Raycast";
    n[4] = "Water";
    n[5] = "UI";
    return n;
  }();
  return names;
}

// An empty name is refused, since unnamed slots such as 3 hold empty strings and would match it.
int Layers::NameToLayer(const std::string& name) {
  auto& n = Names();
  for (int i = 0; i < 32; ++i)
    if (!name.empty() && n[static_cast<size_t>(i)] == name) return i;
  return -1;
}

const std::string& Layers::LayerToName(int layer) {
  static const std::string empty;
  if (layer < 0 || layer > 31) return empty;
  return Names()[static_cast<size_t>(layer)];
}

void Layers::SetName(int layer, std::string name) {
  if (layer >= 0 && layer < 32) Names()[static_cast<size_t>(layer)] = std::move(name);
}

void Layers::ResetToDefaults() {
  auto& n = Names();
  n = {};
  n[0] = "Default";
  n[1] = "TransparentFX";
  n[2] = "Ignore Raycast";
  n[4] = "Water";
  n[5] = "UI";
}
}  // namespace engine
