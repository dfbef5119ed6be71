/*
 * Gives the registry a name and value pair for each key from None to BackQuote, stopping before
 * Count.
 */
#include "engine/input/register.h"

#include "engine/content/registry.h"
#include "engine/input/key.h"

namespace engine {

void RegisterInput(Registry& r) {
  std::vector<std::pair<std::string, Key>> keys;
  for (int i = 0; i < kKeyCount; ++i) keys.emplace_back(std::string(KeyName(static_cast<Key>(i))), static_cast<Key>(i));
  r.Enum<Key>("Key", std::move(keys));
}

}  // namespace engine
