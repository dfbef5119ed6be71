#pragma once

namespace patroller {

// The remote configuration read at every combat scene start.
struct RConfig {
  // Bonus-boss cohort: 2 the C level list, 1 the B list, 0 unchanged, negative no cohort.
  int bonusboss = 1;
};

}  // namespace patroller
