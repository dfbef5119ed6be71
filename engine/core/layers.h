#pragma once
#include <array>
#include <string>

namespace engine {

// The 32 named layers of content/settings/layers.json. Physics builds its masks and
// collision matrix over these names; the content loader resolves "layer" by name.
class Layers {
 public:
  static int NameToLayer(const std::string& name);  // -1 when unknown
  static const std::string& LayerToName(int layer);  // empty when unnamed
  static void SetName(int layer, std::string name);
  static void ResetToDefaults();

 private:
  static std::array<std::string, 32>& Names();
};

}  // namespace engine
