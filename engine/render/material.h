#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "engine/content/asset.h"
#include "engine/core/math.h"

namespace engine {

// How a surface is drawn, shared by name between renderers ("Mat Sand"). A data asset,
// so content can define them; code makes them with Material::Create. Changing a shared
// material changes every renderer that uses it; per-renderer changes go through a
// MaterialPropertyBlock.
class Material : public Asset {
 public:
  enum class Shading { Flat, Soft, Unlit };
  enum class Blend { Opaque, Alpha, Additive };

  Color color = Color::White();  // "_Color"
  Color emission = Color(0, 0, 0, 1);  // "_EmissionColor", added after lighting
  std::string texture;  // image file under content/, optional; modulates colour
  Shading shading = Shading::Soft;
  Blend blend = Blend::Opaque;
  bool doubleSided = false;  // buildings with holes show their inside
  bool fog = true;
  // Creation order, a stable key for sorting draws: the address is not, and coplanar faces
  // are won by the draw that comes first.
  uint64_t order = NextOrder();

  // The material of this name made by Create, or null. Content assets are found through
  // the content system instead (Resources::LoadAsset<Material>).
  static Material* Find(const std::string& name);
  // Makes (or returns the existing) code-defined material of this name. Lives for the run.
  static Material* Create(const std::string& name);
  // The white soft material used when a renderer names none.
  static Material* Default();

 private:
  static uint64_t NextOrder();
};

// Per-renderer overrides of material properties by name ("_Color", "_EmissionColor", or
// any float), so that one shared material can show many colours.
class MaterialPropertyBlock {
 public:
  void SetColor(const std::string& name, const Color& c) { vectors_[name] = c.ToVec4(); }
  void SetVector(const std::string& name, const Vec4& v) { vectors_[name] = v; }
  void SetFloat(const std::string& name, float v) { floats_[name] = v; }
  bool HasColor(const std::string& name) const { return vectors_.count(name) > 0; }
  bool HasFloat(const std::string& name) const { return floats_.count(name) > 0; }
  // The stored value, or `fallback` when none is set.
  Color GetColor(const std::string& name, const Color& fallback = Color::White()) const;
  Vec4 GetVector(const std::string& name, const Vec4& fallback = Vec4(0)) const;
  float GetFloat(const std::string& name, float fallback = 0) const;
  bool IsEmpty() const { return vectors_.empty() && floats_.empty(); }
  void Clear() {
    vectors_.clear();
    floats_.clear();
  }
  bool operator==(const MaterialPropertyBlock&) const = default;

 private:
  std::map<std::string, Vec4> vectors_;
  std::map<std::string, float> floats_;
};

}  // namespace engine
