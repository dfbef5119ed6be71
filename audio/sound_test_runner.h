#pragma once
#include <ostream>

#include "engine/core/component.h"

namespace patroller {

// For --sound-test: goes through every definition of the sound service's category in
// order, writing one line "<name> <length> s" per definition (its longest clip). With a
// sound device it plays each in turn (long ones for 8 s) and then asks the runtime to quit;
// without one it writes the lines at once and quits. Call after the runtime, content and
// audio are installed, then run the frame loop. Returns the number of definitions.
int StartSoundTest(std::ostream& out);

// Runs StartSoundTest on standard output when its scene starts ("SC Sound Test").
class SoundTestRunner final : public engine::Component {
 public:
  void Start() override;
};

}  // namespace patroller
