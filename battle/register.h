#pragma once

namespace engine {
class Registry;
}

namespace patroller {

// The battle data types: GlobalData, WeaponData, BuffData, PrefabCategory, the level and
// stage records, their enums and the DataManager component.
void RegisterBattleData(engine::Registry& r);

}  // namespace patroller
