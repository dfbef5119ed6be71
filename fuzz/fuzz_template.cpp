// A template file: read, copied into a running game, a few frames played.
#include "testing/game_world.h"
#include "engine/content/content_system.h"
#include "engine/core/game_object.h"
#include "fuzz/fuzz_content.h"

using namespace patroller::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietProcess();
  // Static, so the links are made once per process and each input overwrites the same Fuzz
  // Input.json.
  static FuzzFolder folder({"data", "sounds", "settings", "sprites", "fonts"}, "templates", true);
  folder.Write("templates", "Fuzz Input", data, size);
  ExpectOnlyContentErrors([&] {
    // A new world for each input, made after the write so that it starts from the current file.
    patroller::testing::GameWorld game(folder.root());
    if (engine::GameObject* proto = engine::content::ContentSystem::Get().LoadTemplate("Fuzz Input")) {
      engine::Instantiate(*proto);
      game.Step(3);
    }
  });
  return 0;
}
