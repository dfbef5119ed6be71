#include "battle/data_manager.h"

#include <stdexcept>

#include "engine/content/registry.h"
#include "engine/core/game_object.h"
#include "engine/core/log.h"

namespace patroller {

DataManager& DataManager::Instance() {
  if (DataManager* d = instance_.Get()) return *d;
  engine::Prefab prefab = engine::Resources::Load("SYS Data Manager");
  DataManager* d = nullptr;
  if (prefab) {
    if (engine::GameObject* g = engine::Instantiate(prefab)) {
      d = g->GetComponent<DataManager>();
      if (d) engine::DontDestroyOnLoad(g);
    }
  }
  // Without the global data nothing can run: fail in one clear line, not in a null read later.
  if (!d) throw std::runtime_error("DataManager: template \"SYS Data Manager\" with a DataManager is missing");
  instance_ = d;
  return *d;
}

void DataManager::Awake() {
  if (!instance_) instance_ = this;
}

}  // namespace patroller
