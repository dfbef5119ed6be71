// A scene file: loaded as the game loads a stage, a few frames played.
#include "testing/game_world.h"
#include "fuzz/fuzz_content.h"

using namespace patroller::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietProcess();
  static FuzzFolder folder({"data", "sounds", "settings", "sprites", "fonts", "templates"}, "scenes", false);
  folder.Write("scenes", "SC Fuzz Input", data, size);
  ExpectOnlyContentErrors([&] {
    patroller::testing::GameWorld game(folder.root());
    game.LoadScene("SC Fuzz Input");
    game.Step(5);
  });
  return 0;
}
