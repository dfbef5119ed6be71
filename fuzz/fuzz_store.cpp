// The bytes of a profile file: opened, read, written in and out of a batch, reopened.
// Whatever the file held, the game must get a store that keeps what it writes.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/store/store.h"
#include "fuzz/fuzz_content.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  patroller::fuzz::QuietProcess();
  namespace fs = std::filesystem;
  static const fs::path dir = fs::temp_directory_path() / ("patroller-fuzz-store-" + std::to_string(::getpid()));
  fs::remove_all(dir);  // the files moved aside last time too
  fs::create_directories(dir);
  const std::string path = (dir / "profile.db").string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  int written = 0;
  bool persistent = false;
  {
    auto s = engine::Store::Open(path);
    persistent = s->IsPersistent();
    written = s->GetInt("coin", 0) ^ 1;
    (void)s->GetString("currentBuff", "");
    (void)s->HasKey("currentLevelId");
    s->Batch([&] {
      s->SetInt("coin", written);
      s->SetString("currentBuff", "Buff Damage,Buff Fast Fire");
    });
    s->SetInt("currentStageId", 2);
    s->Checkpoint();
    s->DeleteKey("currentStageId");
  }
  if (persistent) {
    auto s = engine::Store::Open(path);
    if (s->GetInt("coin", 0) != written || s->GetString("currentBuff", "") != "Buff Damage,Buff Fast Fire" ||
        s->HasKey("currentStageId"))
      std::abort();  // the store lost or invented a write
  }
  return 0;
}
