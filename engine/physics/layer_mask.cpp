/*
 * Keeps a table of which layers collide, one row of bits per layer, and answers queries from it,
 * while names are passed on to Layers. Loading parses the text into local names and a local table,
 * and stores both only after every entry has passed its checks, so a failed load leaves the
 * earlier setup in force.
 */
#include "engine/physics/layer_mask.h"

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/layers.h"

namespace engine {
namespace {

// Names live in core's Layers (the content loader resolves them too); the matrix here.
struct Table {
  // Bit b of row a says whether a and b collide. Writers change both rows, so the order of the two
  // layers in a query does not matter.
  std::array<uint32_t, LayerMask::kCount> collides;
};

Table Defaults() {
  Table t;
  t.collides.fill(LayerMask::kAllLayers);
  return t;
}

Table& Current() {
  static Table t = Defaults();
  return t;
}

// The result is false every time, so a caller can report and leave in one statement; a null error
// just drops the message.
bool Fail(std::string* error, const std::string& file, const std::string& where, const std::string& expected) {
  if (error) *error = file + ": " + where + ": expected " + expected;
  return false;
}

}  // namespace

int LayerMask::NameToLayer(std::string_view name) { return Layers::NameToLayer(std::string(name)); }

std::string LayerMask::LayerToName(int layer) { return Layers::LayerToName(layer); }

// Unknown names add no bit, so a list without a known name gives 0; names on layers 0 and 3 give 1
// | 8 = 9.
uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  uint32_t m = 0;
  for (std::string_view n : names)
    if (int l = NameToLayer(n); l >= 0) m |= 1u << l;
  return m;
}

bool LayerMask::Collides(int a, int b) {
  if (a < 0 || a >= kCount || b < 0 || b >= kCount) return false;
  return (Current().collides[static_cast<size_t>(a)] >> b) & 1u;
}

uint32_t LayerMask::CollisionMask(int layer) {
  if (layer < 0 || layer >= kCount) return 0;
  return Current().collides[static_cast<size_t>(layer)];
}

void LayerMask::IgnoreLayerCollision(int a, int b, bool ignore) {
  if (a < 0 || a >= kCount || b < 0 || b >= kCount) return;
  Table& t = Current();
  auto set = [&](int x, int y) {
    uint32_t& row = t.collides[static_cast<size_t>(x)];
    row = ignore ? (row & ~(1u << y)) : (row | (1u << y));
  };
  set(a, b);
  set(b, a);
}

void LayerMask::ResetToDefaults() {
  Layers::ResetToDefaults();
  Current() = Defaults();
}

bool LayerMask::Load(const std::string& path, std::string* error) {
  std::ifstream in(path);
  if (!in) return Fail(error, path, "(file)", "a readable layers file");
  std::stringstream ss;
  ss << in.rdbuf();
  return LoadFromText(ss.str(), path, error);
}

bool LayerMask::LoadFromText(const std::string& text, const std::string& file, std::string* error) {
  // With exceptions turned off by the last argument, bad syntax comes back as a discarded value,
  // tested next.
  nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return Fail(error, file, "(root)", "a JSON object");
  std::array<std::string, kCount> names;
  Table t = Defaults();
  auto layers = doc.find("layers");
  if (layers == doc.end() || !layers->is_array() || layers->size() > kCount)
    return Fail(error, file, "/layers", "a list of at most 32 layer names");
  for (size_t i = 0; i < layers->size(); ++i) {
    const auto& n = (*layers)[i];
    if (!n.is_string()) return Fail(error, file, "/layers/" + std::to_string(i), "a string");
    std::string name = n.get<std::string>();
    // A name's position is its layer number. Empty names may repeat, as they only hold a place.
    for (size_t j = 0; j < i; ++j)
      if (!name.empty() && names[j] == name)
        return Fail(error, file, "/layers/" + std::to_string(i), "a name not used by another layer");
    names[i] = std::move(name);
  }
  // Searches the names just read, since Layers still has the previous ones here.
  auto find = [&](const std::string& n) -> int {
    for (size_t i = 0; i < kCount; ++i)
      if (!n.empty() && names[i] == n) return static_cast<int>(i);
    return -1;
  };
  if (auto ig = doc.find("ignoreCollisions"); ig != doc.end()) {
    if (!ig->is_array()) return Fail(error, file, "/ignoreCollisions", "a list of [layer, layer] pairs");
    for (size_t i = 0; i < ig->size(); ++i) {
      const auto& p = (*ig)[i];
      std::string where = "/ignoreCollisions/" + std::to_string(i);
      if (!p.is_array() || p.size() != 2 || !p[0].is_string() || !p[1].is_string())
        return Fail(error, file, where, "a pair of layer names");
      int a = find(p[0].get<std::string>()), b = find(p[1].get<std::string>());
      if (a < 0 || b < 0) return Fail(error, file, where, "names listed in /layers");
      // A pair on layers 1 and 3 clears bit 3 of row 1 and bit 1 of row 3.
      t.collides[static_cast<size_t>(a)] &= ~(1u << b);
      t.collides[static_cast<size_t>(b)] &= ~(1u << a);
    }
  }
  // Covers all kCount layers, so those past the end of a shorter list are handed an empty name.
  for (int i = 0; i < kCount; ++i) Layers::SetName(i, names[static_cast<size_t>(i)]);
  Current() = t;
  return true;
}

}  // namespace engine
