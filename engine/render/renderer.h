#pragma once
#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/roster.h"

namespace engine {

// What every drawn component shares: a shared material and per-renderer overrides.
// A disabled renderer keeps its state and is not drawn.
class Renderer : public Component {
 public:
  Material* sharedMaterial = nullptr;  // null: the default material
  bool castShadows = true;  // into the sun's shadow map, when the scene has shadows
  bool receiveShadows = true;  // kept for content; every lit surface takes shade

  Material* material() const { return sharedMaterial ? sharedMaterial : Material::Default(); }
  void SetPropertyBlock(const MaterialPropertyBlock& b) { block_ = b; }
  void GetPropertyBlock(MaterialPropertyBlock& out) const { out = block_; }
  const MaterialPropertyBlock& propertyBlock() const { return block_; }
  bool HasPropertyBlock() const { return !block_.IsEmpty(); }

  // The colour and emission this renderer draws with: the material's, overridden by the
  // block's "_Color" and "_EmissionColor".
  Color EffectiveColor() const { return block_.GetColor("_Color", material()->color); }
  Color EffectiveEmission() const { return block_.GetColor("_EmissionColor", material()->emission); }

 private:
  MaterialPropertyBlock block_;
};

// Draws its object's MeshFilter mesh.
class MeshRenderer : public Renderer {
 public:
  void OnEnable() override;
  void OnDisable() override;
  ~MeshRenderer() override;

  RosterSlot rosterSlot_;
};

}  // namespace engine
