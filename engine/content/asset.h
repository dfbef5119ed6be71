#pragma once
#include <string>

#include "engine/core/object.h"

namespace engine {

// A designer data asset (weapon tables, sound definitions, settings). Loaded once by name
// from content/data and shared; read-only at run time unless a copy is made.
class Asset : public Object {
 public:
  Asset() = default;
  Asset(const Asset&) = default;
  ~Asset() override = default;
  std::string name;
  const char* typeName_ = nullptr;
  // Runs after the asset's fields have been read.
  virtual void OnLoaded() {}
};

}  // namespace engine
