#pragma once
#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace engine {

// The 32 named layers and which pairs of them collide. Global, like the layer names of
// the familiar editors: content names layers, code asks for masks by name.
class LayerMask {
 public:
  static constexpr int kCount = 32;
  static constexpr int kIgnoreRaycast = 2;
  static constexpr uint32_t kAllLayers = 0xffffffffu;
  static constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycast);

  // -1 when no layer has that name (or the name is empty).
  static int NameToLayer(std::string_view name);
  // "" for an unnamed or out-of-range layer.
  static std::string LayerToName(int layer);
  // Unknown names add nothing.
  static uint32_t GetMask(std::initializer_list<std::string_view> names);

  static bool Collides(int a, int b);
  // Bit i set: layer `layer` collides with layer i. Kept symmetric.
  static uint32_t CollisionMask(int layer);
  static void IgnoreLayerCollision(int a, int b, bool ignore = true);

  // Reads {"layers": [32 names, "" for unused], "ignoreCollisions": [["A", "B"], ...]}.
  // On failure nothing changes and `error` names the file, the place and what was expected.
  static bool Load(const std::string& path, std::string* error = nullptr);
  static bool LoadFromText(const std::string& text, const std::string& fileName, std::string* error = nullptr);
  // The engine's built-in names only, every pair colliding.
  static void ResetToDefaults();
};

}  // namespace engine
