/*
 * Keeps code-made materials in one table keyed by name, and answers property block lookups with
 * the caller's fallback. Create adds to the table and Find only reads it; nothing here removes an
 * entry, so the pointers they return stay valid. Colours and vectors share one map, so a value
 * stored by SetColor is also what GetVector returns for that name.
 */
#include "engine/render/material.h"

#include <memory>

namespace engine {

namespace {
// Never destroyed: materials outlive every runtime, and the object slot table they
// register with must not be torn down before them at exit.
std::map<std::string, std::unique_ptr<Material>>& Library() {
  static auto* lib = new std::map<std::string, std::unique_ptr<Material>>();
  return *lib;
}
}  // namespace

Material* Material::Find(const std::string& name) {
  auto it = Library().find(name);
  return it == Library().end() ? nullptr : it->second.get();
}

Material* Material::Create(const std::string& name) {
  // Indexing inserts a null entry for a new name, which the block below fills; a known name
  // returns the same object.
  auto& slot = Library()[name];
  if (!slot) {
    slot = std::make_unique<Material>();
    slot->name = name;
  }
  return slot.get();
}

uint64_t Material::NextOrder() {
  static uint64_t next = 0;
  return ++next;
}

Material* Material::Default() {
  static Material* m = Create("Default-Material");
  return m;
}

Color MaterialPropertyBlock::GetColor(const std::string& name, const Color& fallback) const {
  auto it = vectors_.find(name);
  return it == vectors_.end() ? fallback : Color::FromVec4(it->second);
}
Vec4 MaterialPropertyBlock::GetVector(const std::string& name, const Vec4& fallback) const {
  auto it = vectors_.find(name);
  return it == vectors_.end() ? fallback : it->second;
}
float MaterialPropertyBlock::GetFloat(const std::string& name, float fallback) const {
  auto it = floats_.find(name);
  return it == floats_.end() ? fallback : it->second;
}

}  // namespace engine
