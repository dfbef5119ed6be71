/*
 * Turns raw device events into the input state of one frame. OnInput clears the previous frame's
 * edges, drains the sources in the order they were added, applies the events one by one and then
 * publishes the contacts as a sorted touch list. Mouse and fingers share one contact list, told
 * apart by a flag, and both can hold button 0. Edges only accumulate within a frame, so a press
 * and release that arrive together are both reported.
 */
#include "engine/input/input_system.h"

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/input/scripted_input.h"
#include "engine/input/sdl_input_source.h"
#include "engine/render/display.h"
#include "engine/render/render_system.h"

namespace engine {

InputSystem::InputSystem() = default;
InputSystem::~InputSystem() = default;

InputSystem* InputSystem::Get() {
  Runtime* rt = Runtime::Current();
  return rt ? rt->GetSystem<InputSystem>() : nullptr;
}

InputSource* InputSystem::AddSource(std::unique_ptr<InputSource> s) {
  // The list owns the source through a pointer, so the address returned here stays valid when the
  // vector grows.
  sources_.push_back(std::move(s));
  return sources_.back().get();
}

void InputSystem::OnInput() {
  BeginFrame();
  events_.clear();
  for (auto& s : sources_) s->Drain(events_);
  if (tap) tap(events_);
  for (const InputEvent& e : events_) Apply(e);
  Publish();
}

void InputSystem::BeginFrame() {
  for (int b = 0; b < InputState::kButtons; ++b) state_.buttonDown[b] = state_.buttonUp[b] = false;
  state_.keyDown.reset();
  state_.keyUp.reset();
  state_.mouseScrollDelta = Vec2(0);
  state_.pointerEvents.clear();
  // An ended contact has been published once with its final phase and can go now. One with
  // endPending set has yet to report its end, so it stays for another frame.
  std::erase_if(contacts_, [](const Contact& c) {
    return !c.endPending && (c.touch.phase == TouchPhase::Ended || c.touch.phase == TouchPhase::Canceled);
  });
  for (Contact& c : contacts_) {
    c.touch.deltaPosition = Vec2(0);
    // Delivers the postponed end. A touch that goes down and up in frame 1 reads Began in frame 1
    // and Ended in frame 2, and is erased at the start of frame 3.
    if (c.endPending) {
      c.endPending = false;
      c.touch.phase = c.pendingPhase;
    } else {
      c.touch.phase = TouchPhase::Stationary;
    }
  }
}

// Time and distance are measured from the previous press, not from the first of the chain. With a
// limit of 0.3 s, presses at 0, 0.2 and 0.4 s on one spot count 1, 2, 3, and another at 0.8 s
// starts over at 1.
int InputSystem::CountPress(PressRecord& r, Vec2 pos) {
  const double now = Time::unscaledTime;
  bool chained = now - r.time <= Input::multiClickTime && glm::distance(pos, r.position) <= Input::multiClickDistance;
  r.count = chained ? r.count + 1 : 1;
  r.time = now;
  r.position = pos;
  return r.count;
}

InputSystem::Contact* InputSystem::FindContact(int64_t sourceId, bool fromMouse) {
  for (Contact& c : contacts_) {
    // Contacts that are over stay in the list until a later BeginFrame, so they are skipped here.
    // The same source id can then go down again in that frame and gets a contact of its own.
    bool live = !c.endPending && c.touch.phase != TouchPhase::Ended && c.touch.phase != TouchPhase::Canceled;
    if (live && c.fromMouse == fromMouse && c.sourceId == sourceId) return &c;
  }
  return nullptr;
}

void InputSystem::ContactDown(int64_t sourceId, bool fromMouse, Vec2 pos) {
  if (FindContact(sourceId, fromMouse)) return;  // a repeated down from the device
  int id = 0;
  // Ended contacts still in the list keep their ids, so no two touches published in one frame
  // share one. With ids 0 and 2 taken, the new contact gets 1.
  while (std::any_of(contacts_.begin(), contacts_.end(), [id](const Contact& c) { return c.touch.fingerId == id; }))
    ++id;
  Contact c{};
  c.sourceId = sourceId;
  c.fromMouse = fromMouse;
  c.touch.fingerId = id;
  c.touch.position = pos;
  c.touch.phase = TouchPhase::Began;
  // A mouse contact takes over the click count of button 0, so SetButton has to run before this
  // call.
  c.touch.tapCount = fromMouse ? state_.clickCount[0] : CountPress(tapPress_, pos);
  contacts_.push_back(c);
  if (!fromMouse) state_.pointerEvents.push_back({PointerEvent::Type::Down, id, pos, c.touch.tapCount});
}

void InputSystem::ContactMove(int64_t sourceId, bool fromMouse, Vec2 pos) {
  Contact* c = FindContact(sourceId, fromMouse);
  if (!c || c->touch.position == pos) return;
  // Several moves in one frame add up: from x = 10 to 12 and then 15 gives a delta of 5.
  c->touch.deltaPosition += pos - c->touch.position;
  c->touch.position = pos;
  // Began outranks Moved, otherwise a poller would miss the start of a touch that moves at once.
  if (c->touch.phase != TouchPhase::Began) c->touch.phase = TouchPhase::Moved;
  if (!fromMouse) state_.pointerEvents.push_back({PointerEvent::Type::Move, c->touch.fingerId, pos, 0});
}

void InputSystem::ContactUp(int64_t sourceId, bool fromMouse, Vec2 pos, TouchPhase phase) {
  Contact* c = FindContact(sourceId, fromMouse);
  if (!c) return;
  c->touch.deltaPosition += pos - c->touch.position;
  c->touch.position = pos;
  // A touch that began this frame keeps Began so that pollers see it; it ends next frame.
  if (c->touch.phase == TouchPhase::Began) {
    c->endPending = true;
    c->pendingPhase = phase;
  } else {
    c->touch.phase = phase;
  }
  if (!fromMouse) {
    auto type = phase == TouchPhase::Canceled ? PointerEvent::Type::Cancel : PointerEvent::Type::Up;
    state_.pointerEvents.push_back({type, c->touch.fingerId, pos, c->touch.tapCount});
  }
}

// The caller updates mouseHeld_ or fingerHeld_ first, and passes a button already known to be in
// range. An edge is recorded only when the combined result changes: if the mouse and the first
// finger both hold button 0, lifting one of them reports nothing.
void InputSystem::SetButton(int button, Vec2 pos) {
  bool before = state_.button[button];
  bool after = mouseHeld_[button] || (button == 0 && fingerHeld_);
  if (before == after) return;
  state_.button[button] = after;
  if (after) {
    state_.buttonDown[button] = true;
    state_.clickCount[button] = CountPress(buttonPress_[button], pos);
  } else {
    // The click count is left alone, so the Up event can still carry the count of its press.
    state_.buttonUp[button] = true;
  }
}

void InputSystem::Apply(const InputEvent& e) {
  using T = InputEvent::Type;
  const bool validButton = e.button >= 0 && e.button < InputState::kButtons;
  switch (e.type) {
    case T::PointerMove:
      if (state_.mousePosition != e.position)
        state_.pointerEvents.push_back({PointerEvent::Type::Move, -1, e.position, 0});
      state_.mousePosition = e.position;
      ContactMove(0, true, e.position);
      break;
    case T::PointerDown:
      if (!validButton || mouseHeld_[e.button]) break;
      // A mouse contact lives only while the left button is held, so this matters when another
      // button is pressed during a left drag.
      ContactMove(0, true, e.position);
      state_.mousePosition = e.position;
      mouseHeld_[e.button] = true;
      SetButton(e.button, e.position);
      state_.pointerEvents.push_back(
          {PointerEvent::Type::Down, -1 - e.button, e.position, state_.clickCount[e.button]});
      if (e.button == 0) ContactDown(0, true, e.position);
      break;
    case T::PointerUp:
      if (!validButton || !mouseHeld_[e.button]) break;
      state_.mousePosition = e.position;
      if (e.button == 0) ContactUp(0, true, e.position, TouchPhase::Ended);
      mouseHeld_[e.button] = false;
      SetButton(e.button, e.position);
      state_.pointerEvents.push_back({PointerEvent::Type::Up, -1 - e.button, e.position, state_.clickCount[e.button]});
      break;
    case T::Scroll: state_.mouseScrollDelta += e.position; break;
    case T::FingerDown: {
      if (FindContact(e.finger, false)) break;
      // Must be worked out before ContactDown adds the new finger to the list. A finger that lands
      // while another is down does not become primary.
      bool first = !hasPrimaryFinger_ &&
                   std::none_of(contacts_.begin(), contacts_.end(), [](const Contact& c) { return !c.fromMouse; });
      ContactDown(e.finger, false, e.position);
      if (first) {
        hasPrimaryFinger_ = true;
        primaryFinger_ = e.finger;
        state_.mousePosition = e.position;
        fingerHeld_ = true;
        SetButton(0, e.position);
      }
      break;
    }
    case T::FingerMove:
      ContactMove(e.finger, false, e.position);
      if (hasPrimaryFinger_ && primaryFinger_ == e.finger) state_.mousePosition = e.position;
      break;
    case T::FingerUp:
      ContactUp(e.finger, false, e.position, TouchPhase::Ended);
      // When the primary finger lifts, the fingers still down do not inherit the mouse.
      if (hasPrimaryFinger_ && primaryFinger_ == e.finger) {
        hasPrimaryFinger_ = false;
        state_.mousePosition = e.position;
        fingerHeld_ = false;
        SetButton(0, e.position);
      }
      break;
    case T::KeyDown: {
      auto k = static_cast<size_t>(e.key);
      // The range check comes before the bitset is indexed, and a key that is already held is a
      // repeat without a new edge.
      if (e.key == Key::None || k >= static_cast<size_t>(kKeyCount) || state_.key[k]) break;
      state_.key[k] = true;
      state_.keyDown[k] = true;
      break;
    }
    case T::KeyUp: {
      auto k = static_cast<size_t>(e.key);
      if (e.key == Key::None || k >= static_cast<size_t>(kKeyCount) || !state_.key[k]) break;
      state_.key[k] = false;
      state_.keyUp[k] = true;
      break;
    }
    case T::CancelAll: {
      for (Contact& c : contacts_) {
        bool live = !c.endPending && c.touch.phase != TouchPhase::Ended && c.touch.phase != TouchPhase::Canceled;
        // ContactUp changes the contact in place and neither adds nor removes one, so the loop
        // over the list stays valid.
        if (live) ContactUp(c.sourceId, c.fromMouse, c.touch.position, TouchPhase::Canceled);
      }
      // Cleared before the loop below, because SetButton derives button 0 from this flag too.
      hasPrimaryFinger_ = false;
      fingerHeld_ = false;
      for (int b = 0; b < InputState::kButtons; ++b) {
        if (mouseHeld_[b])
          state_.pointerEvents.push_back({PointerEvent::Type::Cancel, -1 - b, state_.mousePosition, 0});
        mouseHeld_[b] = false;
        SetButton(b, state_.mousePosition);
      }
      // Held keys must be copied before the reset wipes them. Merging keeps the releases already
      // seen this frame.
      state_.keyUp |= state_.key;
      state_.key.reset();
      break;
    }
  }
}

void InputSystem::Publish() {
  state_.touches.clear();
  for (const Contact& c : contacts_) state_.touches.push_back(c.touch);
  // Contacts stand in order of arrival, but a reused low id can arrive last, so the list is sorted
  // to put the lowest finger id at index 0.
  std::sort(state_.touches.begin(), state_.touches.end(),
            [](const Touch& a, const Touch& b) { return a.fingerId < b.fingerId; });
}

void InstallInput(Runtime& rt, bool sdl) {
  auto* sys = rt.AddSystem(std::make_unique<InputSystem>());
  // Added first, so scripted events apply before SDL events of the same frame.
  sys->scripted_ = static_cast<ScriptedInput*>(sys->AddSource(std::make_unique<ScriptedInput>()));
  if (!sdl) return;
  sys->sdl_ = static_cast<SdlInputSource*>(sys->AddSource(std::make_unique<SdlInputSource>()));
  // The display pumps in its own OnInput; installed before us, its events reach this frame.
  RenderSystem* rs = rt.GetSystem<RenderSystem>();
  if (rs && rs->display()) rs->display()->eventSink = [](const SDL_Event& e) { FeedSdlEvent(e); };
  else log::Warn("input: no display to take events from; only scripted input will arrive");
}

}  // namespace engine
