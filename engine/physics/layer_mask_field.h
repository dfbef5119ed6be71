#pragma once
// A layer mask as designers write it: a list of layer names (or a raw number). Every
// designer-editable mask field has this type.
#include <cstdint>

#include "engine/content/registry.h"
#include "engine/physics/layer_mask.h"

namespace engine {
struct LayerMaskField {
  uint32_t value = 0;
};
}  // namespace engine

namespace engine::content {
template <>
struct Codec<LayerMaskField, void> {
  static void Read(LayerMaskField& out, const Value& v) {
    if (v.IsNumber()) {
      // Casting anything outside the unsigned 32-bit range is undefined (and 2^32 became 0).
      const double d = v.AsNumber();
      if (!(d >= 0 && d <= 4294967295.0) || d != static_cast<double>(static_cast<uint32_t>(d)))
        v.Fail("a list of layer names or a whole number from 0 to 4294967295");
      out.value = static_cast<uint32_t>(d);
      return;
    }
    if (!v.IsArray()) v.Fail("a list of layer names or a number");
    out.value = 0;
    for (size_t i = 0; i < v.Size(); ++i) {
      int layer = LayerMask::NameToLayer(v[i].AsString());
      if (layer < 0) v[i].Fail("the name of a layer in content/settings/layers.json");
      out.value |= 1u << layer;
    }
  }
  static constexpr bool kHasRefs = false;
  static void Remap(LayerMaskField&, const RefMap&) {}
};
}  // namespace engine::content
