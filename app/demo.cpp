/*
 * Provides a component that spins its object and logs its heading, and registers it with its two
 * settings. Turning happens every frame in Update, while a routine started in Start does the
 * timing.
 */
#include "app/demo.h"

#include "engine/content/registry.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"

namespace patroller::app {
namespace {
// Turns its object about the Y axis and reports once per second of game time.
class Spinner : public engine::Component {
 public:
  float degreesPerSecond = 90;
  bool report = true;

  void Start() override { StartRoutine(Report()); }
  void Update() override { transform().Rotate({0, degreesPerSecond * engine::Time::deltaTime, 0}); }

 private:
  engine::Routine Report() {
    int seconds = 0;
    for (;;) {
      co_await engine::WaitSeconds(1.0);
      ++seconds;
      // Checked every second, so the count stays right when reporting is switched off and on
      // again.
      if (report)
        engine::log::Info("Spinner: '{}' at {:.0f} degrees after {} s", name(), transform().eulerAngles().y, seconds);
    }
  }
};
}  // namespace

void RegisterDemo(engine::Registry& r) {
  r.Component<Spinner>("Spinner")
      .Field("degreesPerSecond", &Spinner::degreesPerSecond)
      .Field("report", &Spinner::report);
}
}  // namespace patroller::app
