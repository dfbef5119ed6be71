#pragma once
#include "battle/global_data.h"
#include "battle/prefab_category.h"
#include "engine/core/component.h"
#include "engine/core/object.h"

namespace patroller {

// The single access point to the global data. Lives on the "SYS Data Manager" template's
// object, which is made on first use and kept across scene loads.
class DataManager : public engine::Component {
 public:
  patroller::GlobalData* globalData = nullptr;
  patroller::PrefabCategory* prefabCategory = nullptr;

  // The one instance; the first call instantiates "SYS Data Manager". A DataManager that
  // wakes while none is registered (a test, a scene that holds one) becomes the instance.
  static DataManager& Instance();
  static bool HasInstance() { return instance_.Get() != nullptr; }
  static patroller::GlobalData* GlobalData() { return Instance().globalData; }
  static patroller::PrefabCategory* PrefabCategory() { return Instance().prefabCategory; }

  void Awake() override;

 private:
  static inline engine::Ref<DataManager> instance_;
};

}  // namespace patroller
