#pragma once

namespace engine {
class Registry;
}

namespace patroller {

// The battle data (GlobalData, WeaponData, BuffData, PrefabCategory, the level and stage
// records, the DataManager) and the battle controller with its managers.
void RegisterBattle(engine::Registry& r);

}  // namespace patroller
