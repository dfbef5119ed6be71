/*
 * Keeps one process-wide list of sources sorted by order, so that Collect is a plain walk in
 * drawing order.
 */
#include "engine/render/ui_overlay.h"

#include <algorithm>

namespace engine {

namespace {
struct Entry {
  int id, order;
  UiOverlaySource source;
};
std::vector<Entry>& Entries() {
  static std::vector<Entry> e;
  return e;
}
int nextId = 1;
}  // namespace

int UiOverlays::Add(int order, UiOverlaySource source) {
  auto& e = Entries();
  const int id = nextId++;
  // Finds the place after entries of equal order: adding 0 to orders 0 and 10 puts the new one
  // second.
  auto at = std::upper_bound(e.begin(), e.end(), order, [](int o, const Entry& x) { return o < x.order; });
  e.insert(at, Entry{id, order, std::move(source)});
  return id;
}

void UiOverlays::Remove(int id) {
  auto& e = Entries();
  e.erase(std::remove_if(e.begin(), e.end(), [id](const Entry& x) { return x.id == id; }), e.end());
}

bool UiOverlays::IsEmpty() { return Entries().empty(); }

std::vector<UiOverlayFrame> UiOverlays::Collect(glm::ivec2 screenPx) {
  std::vector<UiOverlayFrame> out;
  // A copy: a source may add or remove sources while it is asked.
  std::vector<Entry> entries = Entries();
  for (const Entry& x : entries) {
    // Calling an empty std::function throws, so such a source counts as having nothing to draw.
    UiOverlayFrame f = x.source ? x.source(screenPx) : UiOverlayFrame{};
    if (f.list && f.atlas && !f.list->Commands().empty()) out.push_back(f);
  }
  return out;
}

}  // namespace engine
