#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "engine/core/component.h"

namespace engine {

// Named animation parameters and a playback speed. The pose itself is made by whatever
// reads them (a procedural pose component, for figures without clips); a parameter never
// set reads as zero / false.
class Animator : public Component {
 public:
  float speed = 1;

  void SetFloat(const std::string& name, float v) {
    floats_[name] = v;
    ++version_;
  }
  void SetInteger(const std::string& name, int v) {
    ints_[name] = v;
    ++version_;
  }
  void SetBool(const std::string& name, bool v) {
    bools_[name] = v;
    ++version_;
  }
  float GetFloat(const std::string& name) const;
  int GetInteger(const std::string& name) const;
  bool GetBool(const std::string& name) const;
  bool HasParameter(const std::string& name) const;
  // Changes with every Set: a reader that polls each frame looks its names up only then.
  uint64_t Version() const { return version_; }

 private:
  uint64_t version_ = 0;
  std::map<std::string, float> floats_;
  std::map<std::string, int> ints_;
  std::map<std::string, bool> bools_;
};

class Registry;
void RegisterAnim(Registry& r);

}  // namespace engine
