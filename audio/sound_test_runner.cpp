/*
 * Lists the sound definitions of the service's category with their lengths and, if there is a
 * sound device, plays them one after another. StartSoundTest collects the definitions and either
 * prints at once or hands them to a player component, whose routine prints, plays and waits. Both
 * paths end by asking the runtime to quit.
 */
#include "audio/sound_test_runner.h"

#include <algorithm>
#include <iostream>
#include <fmt/format.h>

#include "audio/audio_center.h"
#include "engine/audio/audio_system.h"
#include "engine/core/game_object.h"
#include "engine/core/runtime.h"

namespace patroller {
namespace {

float LengthOf(const AudioData& d) {
  float len = 0;
  for (const engine::AudioClip* c : d.clips)
    if (c) len = std::max(len, c->length());
  return len;
}

std::string Line(const AudioData& d) { return fmt::format("{} {:.2f} s", d.name, LengthOf(d)); }

class SoundTestPlayer final : public engine::Component {
 public:
  std::vector<AudioData*> list;
  std::ostream* out = nullptr;
  void Start() override { StartRoutine(Run()); }

 private:
  engine::Routine Run() {
    for (AudioData* d : list) {
      *out << Line(*d) << std::endl;
      AudioUnit* u = AudioCenter::Instance()->Play(d);
      co_await engine::WaitSecondsRealtime(std::min(LengthOf(*d), 8.f) + 0.3);
      // A loop has no scheduled release, so it is stopped here; the wait below covers its
      // fade-out.
      if (u && d->loop) u->Stop();
      co_await engine::WaitSecondsRealtime(d->fade.y);
    }
    engine::Runtime::Get().RequestQuit(0);
  }
};

}  // namespace

int StartSoundTest(std::ostream& out) {
  AudioCenter* center = AudioCenter::Instance();
  AudioDataCategory* cat = center ? center->audioDataCategory : nullptr;
  std::vector<AudioData*> list;
  if (cat)
    for (AudioData* d : cat->audioDataList)
      if (d) list.push_back(d);
  engine::AudioSystem* sys = engine::AudioSystem::Get();
  if (!sys || !sys->HasDevice() || list.empty()) {
    for (AudioData* d : list) out << Line(*d) << '\n';
    out.flush();
    engine::Runtime::Get().RequestQuit(0);
    return static_cast<int>(list.size());
  }
  // The category exists here: the list is filled from it alone and is not empty.
  cat->Load();
  auto* g = engine::GameObject::Create("Sound Test");
  auto* r = g->AddComponent<SoundTestPlayer>();
  r->list = list;
  r->out = &out;
  return static_cast<int>(list.size());
}

void SoundTestRunner::Start() { StartSoundTest(std::cout); }

}  // namespace patroller
