/*
 * Keeps a flat list of the nodes of all active root canvases and serves drawing, hit tests and
 * pointer events from it. Rebuild lays out each canvas and walks it depth first; list order is
 * drawing order, and hit tests go through it backwards. BuildDrawList paints the nodes for the
 * renderer, while OnInput first makes sure the list still holds and then passes the frame's events
 * to Dispatch, which remembers for each pointer what it pressed and hovers. Nodes refer to clips
 * by index, so these lists are only valid together. DumpUi writes the same nodes as JSON.
 */
#include "engine/ui/ui_system.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/content/registry.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/render/ui_overlay.h"
#include "engine/render/screen.h"
#include "engine/ui/canvas.h"
#include "engine/ui/layout.h"
#include "engine/ui/widgets.h"

namespace engine::ui {

namespace {
// The nearest object from `g` up through its parents with an enabled component of type T.
template <class T>
T* Nearest(GameObject* g, GameObject** owner = nullptr) {
  // A null `g` skips the loop and gives null. Unlike On, this does not ask whether the object is
  // active.
  for (; g; g = g->parent())
    for (auto& c : g->components()) {
      if (!c->IsEnabled()) continue;
      if (auto* t = FastCast<T>(c.get())) {
        // A component on its way out must not receive events, so the search goes on to the next
        // one and then to the parents.
        if (Runtime::Current() && Runtime::Current()->IsBeingDestroyed(*c)) continue;
        if (owner) *owner = g;
        return t;
      }
    }
  // Cleared on failure too, so a caller never reads a stale owner.
  if (owner) *owner = nullptr;
  return nullptr;
}
template <class T>
GameObject* NearestOwner(GameObject* g) {
  GameObject* o = nullptr;
  Nearest<T>(g, &o);
  return o;
}
template <class T>
T* On(GameObject* g) {
  // Click and drag targets are recorded at the press and used later, when they may be gone or
  // inactive; both cases end here.
  if (!g || !g->IsActiveInHierarchy()) return nullptr;
  for (auto& c : g->components())
    if (c->IsEnabled())
      if (auto* t = FastCast<T>(c.get())) return t;
  return nullptr;
}
// A type's own name without its namespaces, for components content does not know.
std::string PlainTypeName(const std::type_info& t) {
  int status = 0;
  char* d = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
  std::string s = status == 0 && d ? d : t.name();
  // __cxa_demangle returns a malloc'd buffer that the caller must free; on failure it is null,
  // which free accepts, and the mangled name is used.
  std::free(d);
  if (size_t k = s.rfind("::"); k != std::string::npos) s = s.substr(k + 2);
  return s;
}
bool Within(GameObject* g, GameObject* ancestor) {
  return g && ancestor && g->transform().IsChildOf(ancestor->transform());
}
Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{glm::max(a.min, b.min), glm::min(a.max, b.max)};
  // Rectangles that do not meet would get a negative size: 0..10 and 20..30 give min 20 and max
  // 10. Raising max to 20 leaves an empty rectangle instead.
  r.max = glm::max(r.max, r.min);
  return r;
}
}  // namespace

// The frame's pointer event in top-left screen pixels.
struct PointerEventInput {
  PointerEvent::Type type;
  int pointerId;
  // The handlers' `position` is the bottom-left form; hit tests take the top-left one.
  Vec2 bottomLeft, topLeft;
  int clickCount;
};

UiSystem::UiSystem() = default;
// The overlay callback holds a raw pointer to this system, so it has to be removed before the
// system goes. OnShutdown resets the id, which makes a second call do nothing.
UiSystem::~UiSystem() { OnShutdown(); }

UiSystem* UiSystem::Get() {
  Runtime* rt = Runtime::Current();
  return rt ? rt->GetSystem<UiSystem>() : nullptr;
}

Vec2 UiSystem::ScreenSize() { return {static_cast<float>(Screen::width), static_cast<float>(Screen::height)}; }

UiSystem& InstallUi(Runtime& rt) {
  // Installing twice returns the first system and adds no second overlay.
  if (UiSystem* s = rt.GetSystem<UiSystem>()) return *s;
  UiSystem* ui = rt.AddSystem(std::make_unique<UiSystem>());
  // The renderer asks after its 3D frame; headless nothing asks and nothing is drawn.
  ui->overlayId_ = UiOverlays::Add(0, [ui](glm::ivec2) {
    // The frame points at the system's own draw list, which the next BuildDrawList clears and
    // refills.
    return UiOverlayFrame{&ui->BuildDrawList(), &UiAtlas::Shared()};
  });
  return *ui;
}

void UiSystem::OnShutdown() {
  if (overlayId_ >= 0) UiOverlays::Remove(overlayId_);
  overlayId_ = -1;
}

// ---- Layout and the node list ----------------------------------------------------------------

void UiSystem::Rebuild() {
  // Laid out as of now: until the next render, a rectangle read needs nothing more.
  rebuiltFrame_ = renderFrame_;
  RectTransform::layoutOwed_ = false;
  const Vec2 screen = ScreenSize();
  std::vector<Canvas*> canvases;
  for (Canvas* c : Canvas::All())
    if (c->IsActiveAndEnabled() && c->IsRoot()) canvases.push_back(c);
  // Canvases with a higher sort order come later in the list and so are drawn on top. Equal orders
  // fall back to the instance id, so the result does not depend on the order of Canvas::All().
  std::stable_sort(canvases.begin(), canvases.end(), [](Canvas* a, Canvas* b) {
    if (a->SortOrder() != b->SortOrder()) return a->SortOrder() < b->SortOrder();
    return a->InstanceId() < b->InstanceId();
  });
  nodes_.clear();
  clips_.clear();
  masks_.clear();
  for (Canvas* c : canvases) {
    // Layout has to run before the walk, which copies the screen rectangles of masks into clips_.
    UiLayout::Run(*c, screen);
    struct Walker {
      UiSystem& self;
      Canvas* canvas;
      // `group` and `clip` are passed by value, so what an object changes reaches its descendants
      // but not its siblings. An object without a RectTransform ends the walk for its whole
      // subtree.
      void Visit(GameObject& g, GroupState group, int clip) {
        auto* rt = RectTransform::Of(g);
        if (!rt) return;
        const UiParts& parts = rt->Parts();
        if (CanvasGroup* cg = parts.canvasGroup; cg && cg->IsEnabled()) {
          // Group alphas multiply: 0.5 inside 0.5 gives 0.25. The two flags below are ANDed, so a
          // child group cannot turn back on what a parent turned off.
          group.alpha *= cg->Alpha();
          group.interactable = group.interactable && cg->IsInteractable();
          group.blocksPointer = group.blocksPointer && cg->IsBlocksPointer();
        }
        UiNode n;
        n.object = &g;
        n.rect = rt;
        n.graphic = parts.graphic && parts.graphic->IsEnabled() ? parts.graphic : nullptr;
        n.canvas = canvas;
        n.alpha = group.alpha;
        n.interactable = group.interactable;
        n.blocksPointer = group.blocksPointer;
        // Stored before this object's own mask is looked at: a mask cuts its children, while the
        // object itself is cut only by masks above it.
        n.clip = clip;
        self.nodes_.push_back(n);
        if (parts.mask && parts.mask->IsEnabled()) {
          Rect r = rt->ScreenRect();
          // A nested mask stores its intersection with the outer clip, so one index per node is
          // enough, however deep the masks are nested; -1 means no clip.
          if (clip >= 0) r = Intersect(r, self.clips_[static_cast<size_t>(clip)]);
          self.clips_.push_back(r);
          self.masks_.push_back(rt);
          clip = static_cast<int>(self.clips_.size()) - 1;
        }
        for (auto& ch : g.children())
          if (ch->IsActiveInHierarchy()) Visit(*ch, group, clip);
      }
    };
    Walker w{*this, c};
    w.Visit(c->gameObject(), GroupState{}, -1);
  }
  for (const UiNode& n : nodes_)
    if (Selectable* s = n.rect->Parts().selectable; s && s->IsEnabled()) s->ApplyTint();
  // What a press can land on, topmost first: the pointer asks every frame, most nodes only hold others.
  raycastOrder_.clear();
  // Counts down with an unsigned index: three nodes give 2, 1, 0, and an empty list ends at the
  // first test.
  for (size_t i = nodes_.size(); i-- > 0;)
    if (nodes_[i].graphic && nodes_[i].blocksPointer) raycastOrder_.push_back(static_cast<int>(i));
  // Read last, so that changes to the counters made during the rebuild itself count as built.
  builtEpoch_ = StructureEpoch();
  builtScreen_ = screen;
}

// The sum is only compared for equality, so both counters must only go up; if one could fall while
// the other rose, a change would go unnoticed.
uint64_t UiSystem::StructureEpoch() { return GameObject::WalkedEpoch() + RectTransform::orderEpoch_; }

// Tells whether hit tests can still use the list. The structure and the screen size must be
// unchanged, and the rectangles that decide a hit must be laid out: the masks, because clips_
// holds copies of theirs, and the current raycast targets. Other nodes that moved do not force a
// rebuild here.
bool UiSystem::NodesHold() const {
  if (StructureEpoch() != builtEpoch_ || ScreenSize() != builtScreen_) return false;
  for (const RectTransform* m : masks_)
    if (!m->IsLaidOut()) return false;
  for (int i : raycastOrder_) {
    const UiNode& n = nodes_[static_cast<size_t>(i)];
    if (n.graphic->IsRaycastTarget() && !n.rect->IsLaidOut()) return false;
  }
  return true;
}

void UiSystem::ForceRebuildLayout() {
  Rebuild();  // before this frame's render: what changes later is laid out at render
}

GameObject* UiSystem::Raycast(Vec2 p) const {
  Settle();
  return Hit(p);
}

// `p` is in top-left screen pixels. The result is the topmost graphic's object under it, or null.
GameObject* UiSystem::Hit(Vec2 p) const {
  // The list as it stands: no layout may rebuild it under this loop.
  const bool owed = RectTransform::layoutOwed_;
  RectTransform::layoutOwed_ = false;
  GameObject* hit = nullptr;
  for (int i : raycastOrder_) {
    const UiNode& n = nodes_[static_cast<size_t>(i)];
    // This and the next test read the live state, so a graphic switched off by an earlier event of
    // the same frame lets the next event through without a rebuild.
    if (!n.graphic->IsRaycastTarget()) continue;
    if (!n.graphic->IsActiveAndEnabled()) continue;
    if (n.clip >= 0 && !clips_[static_cast<size_t>(n.clip)].Contains(p)) continue;
    if (n.rect->ContainsScreenPoint(p)) {
      hit = n.object;
      break;
    }
  }
  // Put back so that layout owed before the test is still done by the next reader; this is why the
  // loop leaves by break and not by return.
  RectTransform::layoutOwed_ = owed;
  return hit;
}

// ---- Drawing ----------------------------------------------------------------------------------

const UiDrawList& UiSystem::BuildDrawList() {
  // Set before Settle, so that a Rebuild from here on records this frame in rebuiltFrame_, which
  // OnRender compares.
  renderFrame_ = Time::frameCount;
  Settle();
  drawList_.Clear();
  UiFrame white;
  const AtlasRegion wr = UiAtlas::Shared().White();
  white.page = wr.page;
  white.uvMin = wr.uvMin;
  white.uvMax = wr.uvMax;
  const float h = ScreenSize().y;
  int clip = -1;
  for (const UiNode& n : nodes_) {
    // Clips are already intersected with their outer ones, so the old scissor is popped before the
    // new one is pushed and at most one is open at a time.
    if (n.clip != clip) {
      if (clip >= 0) drawList_.PopScissor();
      clip = n.clip;
      if (clip >= 0) {
        const Rect& r = clips_[static_cast<size_t>(clip)];
        // Rounded outwards to keep partly covered pixels: 10.4 to 20.2 becomes left 10 and width
        // 21 - 10 = 11.
        drawList_.PushScissor({static_cast<int>(std::floor(r.min.x)), static_cast<int>(std::floor(r.min.y)),
                               static_cast<int>(std::ceil(r.max.x) - std::floor(r.min.x)),
                               static_cast<int>(std::ceil(r.max.y) - std::floor(r.min.y))});
      }
    }
    // This is the alpha of the groups alone. A node skipped here can still be hit, because Hit
    // does not look at alpha.
    if (!n.graphic || n.alpha <= 0) continue;
    UiPaint p;
    p.list = &drawList_;
    p.scale = n.canvas->ScaleFactor();
    p.alpha = n.alpha;
    p.white = white;
    // glm takes columns: x becomes scale * x and y becomes h - scale * y, turning y-up canvas
    // units into y-down pixels. With h 1920 and scale 2, (100, 50) lands on (200, 1820).
    const glm::mat3 toScreen(p.scale, 0, 0, 0, -p.scale, 0, 0, h, 1);
    p.toScreen = toScreen * n.rect->CanvasMatrix();
    n.graphic->Paint(p);
  }
  if (clip >= 0) drawList_.PopScissor();
  return drawList_;
}

void UiSystem::OnRender() {
  // The renderer asks for the draw list (and so the layout) when it draws; headless the
  // readers of rectangles and nodes lay out when they ask, which is seldom.
  renderFrame_ = Time::frameCount;
  // Only sets the flag when no rebuild has happened for this frame.
  if (rebuiltFrame_ != renderFrame_) RectTransform::layoutOwed_ = true;
}

// ---- Pointer events ---------------------------------------------------------------------------

UiSystem::Pointer& UiSystem::PointerFor(int id) {
  for (Pointer& p : pointers_)
    if (p.id == id) return p;
  pointers_.push_back({});
  pointers_.back().id = id;
  return pointers_.back();
}

// Fills in what the pointer's stored state gives; delta, click count, scroll and cancel are left
// to the caller.
PointerEventData UiSystem::MakeData(const Pointer& p, Vec2 bottomLeft) const {
  PointerEventData d;
  d.pointerId = p.id;
  d.position = bottomLeft;
  d.screenPosition = {bottomLeft.x, ScreenSize().y - bottomLeft.y};
  d.pressPosition = p.pressPosition;
  d.pressTarget = p.captured.Get();
  return d;
}

void UiSystem::SetHover(Pointer& p, GameObject* target, const PointerEventData& d) {
  GameObject* old = p.hovered.Get();
  if (old == target) return;
  // Stored before the handlers run, so they already find the new target in place. Exit is sent
  // before enter.
  p.hovered = target;
  if (auto* h = Nearest<IPointerExitHandler>(old)) h->OnPointerExit(d);
  if (auto* h = Nearest<IPointerEnterHandler>(target)) h->OnPointerEnter(d);
}

GameObject* UiSystem::CapturedBy(int pointerId) const {
  // Null means either that the pointer is not pressed or that its press landed on nothing.
  for (const Pointer& p : pointers_)
    if (p.id == pointerId && p.pressed) return p.captured.Get();
  return nullptr;
}

void UiSystem::Dispatch(const PointerEventInput& e) {
  Pointer& p = PointerFor(e.pointerId);
  PointerEventData d = MakeData(p, e.bottomLeft);
  // Taken here because the cases below overwrite p.position.
  d.delta = e.bottomLeft - p.position;
  d.clickCount = e.clickCount;
  GameObject* hit = Hit(e.topLeft);
  GameObject* hoverTarget = NearestOwner<IPointerEnterHandler>(hit);
  switch (e.type) {
    case PointerEvent::Type::Move: {
      p.position = e.bottomLeft;
      // The mouse moves every held mouse button's pointer.
      for (Pointer& q : pointers_) {
        // A touch matches only its own id, while a mouse event, with a negative id, matches every
        // negative one: a move from -1 also drags with a held -2.
        if (!(q.id == e.pointerId || (e.pointerId < 0 && q.id < 0)) || !q.pressed) continue;
        q.position = e.bottomLeft;
        if (auto* h = On<IDragHandler>(q.dragTarget.Get())) {
          // A copy for this button, with its own id, press position and press target; the delta is
          // that of the moving pointer.
          PointerEventData qd = d;
          qd.pointerId = q.id;
          qd.pressPosition = q.pressPosition;
          qd.pressTarget = q.captured.Get();
          h->OnDrag(qd);
        }
      }
      if (e.pointerId >= 0 && !p.pressed) break;  // a finger is only ever over something while down
      SetHover(p, hoverTarget, d);
      if (!p.pressed)
        if (auto* h = Nearest<IPointerMoveHandler>(hit)) h->OnPointerMove(d);
      break;
    }
    case PointerEvent::Type::Down: {
      p.position = p.pressPosition = e.bottomLeft;
      p.pressed = true;
      d.pressPosition = p.pressPosition;
      // Hover comes before the press, so a finger's target gets its enter event ahead of the down
      // event.
      SetHover(p, hoverTarget, d);
      GameObject* downOwner = nullptr;
      IPointerDownHandler* down = Nearest<IPointerDownHandler>(hit, &downOwner);
      // A press on a widget without a press handler still stays on the interface.
      p.captured = downOwner ? downOwner : hit;
      // Each target is searched for separately, so a press on a button inside a draggable list can
      // click the button and drag the list.
      p.clickTarget = NearestOwner<IPointerClickHandler>(hit);
      p.dragTarget = NearestOwner<IDragHandler>(hit);
      // MakeData ran before the capture, so the press target has to be filled in again.
      d.pressTarget = p.captured.Get();
      if (down) down->OnPointerDown(d);
      // Runs over a copy, so a listener may remove itself. Listeners are called after the widget,
      // and also when the press hit nothing.
      for (auto& [id, f] : std::vector<std::pair<int, PressListener>>(pressListeners_)) f(d);
      break;
    }
    case PointerEvent::Type::Up:
    case PointerEvent::Type::Cancel: {
      const bool cancel = e.type == PointerEvent::Type::Cancel;
      p.position = e.bottomLeft;
      d.canceled = cancel;
      // A release without a press on record, such as after a scene unload, sends neither up nor
      // click.
      if (p.pressed) {
        p.pressed = false;
        // The release goes to whatever took the press, even if the pointer has since left it.
        if (auto* up = Nearest<IPointerUpHandler>(p.captured.Get())) up->OnPointerUp(d);
        GameObject* ct = p.clickTarget.Get();
        // A click needs a release over the click target, which must still be active after the up
        // handler has run.
        if (!cancel && ct && ct->IsActiveInHierarchy() && Within(hit, ct))
          if (auto* c = On<IPointerClickHandler>(ct)) c->OnPointerClick(d);
      }
      p.captured = p.clickTarget = p.dragTarget = nullptr;
      // A lifted finger is over nothing; a mouse stays over what it points at unless the event was
      // cancelled.
      SetHover(p, (cancel || e.pointerId >= 0) ? nullptr : hoverTarget, d);
      break;
    }
  }
}

void UiSystem::OnInput() {
  const auto& events = Input::pointerEvents();
  const Vec2 scroll = Input::mouseScrollDelta();
  const bool back = Input::GetKeyDown(Key::Escape);
  // Frames without input stop here and cost no layout check.
  if (events.empty() && scroll == Vec2(0) && !back) return;
  // The press lands on what the player sees now. The pointer moves every frame while the
  // player aims: most frames nothing it could land on has changed since the last rebuild.
  if (!NodesHold()) ForceRebuildLayout();
  const float h = ScreenSize().y;
  for (const PointerEvent& pe : events)
    Dispatch({pe.type, pe.pointerId, pe.position, {pe.position.x, h - pe.position.y}, pe.clickCount});
  if (scroll != Vec2(0)) {
    Vec2 m = Input::mousePosition();
    // Scrolling goes to the nearest handler at or above the object under the cursor, regardless of
    // any press.
    if (auto* s = Nearest<IScrollHandler>(Hit({m.x, h - m.y}))) {
      PointerEventData d = MakeData(PointerFor(-1), m);
      d.scrollDelta = scroll;
      s->OnScroll(d);
    }
  }
  if (back) {
    // Newest first; a listener may remove itself while it runs.
    auto listeners = backListeners_;
    // The first listener to return true uses up the key; empty functions are skipped.
    for (auto it = listeners.rbegin(); it != listeners.rend(); ++it)
      if (it->second && it->second()) break;
  }
}

void UiSystem::OnSceneUnloading(Scene&) {
  // Whatever held the pointer is going away with the scene.
  for (Pointer& p : pointers_) {
    // With this cleared, a release that arrives after the unload reaches no handler.
    p.pressed = false;
    p.captured = p.clickTarget = p.dragTarget = p.hovered = nullptr;
  }
}

int UiSystem::AddBackListener(BackListener f) {
  backListeners_.emplace_back(nextBackId_, std::move(f));
  // Back and press listeners draw ids from one counter, so an id is unique across both lists and
  // does nothing when given to the other remove function.
  return nextBackId_++;
}
int UiSystem::AddPressListener(PressListener f) {
  pressListeners_.emplace_back(nextBackId_, std::move(f));
  return nextBackId_++;
}
void UiSystem::RemovePressListener(int id) {
  std::erase_if(pressListeners_, [id](auto& e) { return e.first == id; });
}

void UiSystem::RemoveBackListener(int id) {
  std::erase_if(backListeners_, [id](const auto& e) { return e.first == id; });
}

// ---- Dump ---------------------------------------------------------------------------------------

std::string UiPath(const GameObject& g) {
  std::vector<const GameObject*> chain;
  const GameObject* root = &g;
  for (const GameObject* o = &g; o; o = o->parent()) {
    chain.push_back(o);
    // Stops at the root canvas and includes it; nested canvases are passed over. Without a root
    // canvas the path starts at the topmost parent.
    if (auto* c = o->GetComponent<Canvas>(); c && c->IsRoot()) {
      root = o;
      break;
    }
  }
  (void)root;
  std::string out;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!out.empty()) out += '/';
    out += (*it)->name;
  }
  return out;
}

std::string DumpUi(const UiSystem& ui, int64_t frame, const std::string& scene) {
  using json = nlohmann::ordered_json;
  json doc;
  doc["frame"] = frame;
  doc["scene"] = scene;
  Vec2 screen = UiSystem::ScreenSize();
  doc["screen"] = {static_cast<int>(screen.x), static_cast<int>(screen.y)};
  json widgets = json::array();
  const Registry& reg = Registry::Global();
  for (const UiNode& n : ui.Nodes()) {
    json w;
    w["path"] = UiPath(*n.object);
    json comps = json::array();
    for (auto& c : n.object->components()) {
      if (dynamic_cast<Transform*>(c.get())) continue;
      const TypeInfo* t = reg.Find(std::type_index(TypeOf(*c)));
      // The registered content name comes first, then the component's own type name, then the
      // demangled C++ name.
      comps.push_back(t ? t->name : (c->typeName_ ? std::string(c->typeName_) : PlainTypeName(TypeOf(*c))));
    }
    w["components"] = comps;
    Rect r = n.rect->ScreenRect();
    w["rect"] = {r.min.x, r.min.y, r.Size().x, r.Size().y};
    float alpha = n.alpha;
    if (n.graphic) {
      if (auto text = n.graphic->ShownText()) w["text"] = *text;
      if (auto* img = dynamic_cast<Image*>(n.graphic)) {
        std::string s = img->SpriteName();
        // An image without a sprite is written as null, while a node that is not an image has no
        // "sprite" key.
        w["sprite"] = s.empty() ? json(nullptr) : json(s);
      }
      Color c = n.graphic->DrawColor();
      w["color"] = {c.r, c.g, c.b, c.a};
      // The alpha reported is the groups' alpha times the colour's: 0.5 and 0.5 give 0.25.
      alpha *= c.a;
    }
    w["alpha"] = alpha;
    bool interactable = n.interactable;
    // An enabled Selectable on the object gives its own answer, replacing the groups' flag.
    if (auto* s = On<Selectable>(n.object)) interactable = s->IsEffectivelyInteractable();
    w["interactable"] = interactable;
    widgets.push_back(std::move(w));
  }
  doc["widgets"] = std::move(widgets);
  return doc.dump(1);
}

}  // namespace engine::ui
