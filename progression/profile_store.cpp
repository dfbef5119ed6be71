/*
 * Returns the current profile store; when none is set, it logs an error once, makes one in-memory
 * store and sets that as current.
 */
#include "progression/profile_store.h"

#include <memory>

#include "engine/core/log.h"

namespace patroller {

engine::Store& ProfileStore() {
  if (engine::Store* s = engine::Store::Current()) return *s;
  static std::unique_ptr<engine::Store> fallback;
  if (!fallback) {
    engine::log::Error("PlayerManager: no profile store is set; playing on an unsaved one");
    fallback = engine::Store::OpenInMemory();
  }
  engine::Store::SetCurrent(fallback.get());
  return *fallback;
}

}  // namespace patroller
