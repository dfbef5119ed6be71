// A data asset file, alone in the data folder: indexed and every asset in it read.
#include "testing/game_world.h"
#include "engine/content/content_system.h"
#include "fuzz/fuzz_content.h"

using namespace patroller::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietProcess();
  // No templates or scenes: the check reads the assets and what they name, nothing more.
  static FuzzFolder folder({"sounds", "settings", "sprites", "fonts"}, "data", false);
  folder.Write("data", "fuzz", data, size);
  ExpectOnlyContentErrors([&] {
    patroller::testing::GameWorld game(folder.root());
    engine::content::ContentSystem::Get().CheckAll();
  });
  return 0;
}
