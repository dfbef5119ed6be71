/*
 * Checks the input state frame by frame, mostly through what a component sees in its Update. The
 * main fixture builds a world with scripted input only and a watcher that records buttons, keys,
 * clicks and touches on each step. Tests queue scripted actions, step the world and compare the
 * records. Wait moves the actions after it to a later frame, so actions with no Wait between them
 * arrive together. A derived fixture adds an SDL source and feeds it events built by hand.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/content/registry.h"
#include "engine/input/input.h"
#include "engine/input/input_system.h"
#include "engine/input/register.h"
#include "engine/input/scripted_input.h"
#include "engine/input/sdl_input_source.h"
#include "engine/testing/world.h"

namespace engine {
namespace {

// What a game component sees in its Update, one entry per frame.
struct Seen {
  bool held, down, up;
  bool operator==(const Seen&) const = default;
};

class Watcher : public Component {
 public:
  Key key = Key::None;
  std::vector<Seen> button, keys;
  std::vector<int> clicks, touchCounts;
  std::vector<Touch> firstTouch;
  void Update() override {
    button.push_back({Input::GetMouseButton(0), Input::GetMouseButtonDown(0), Input::GetMouseButtonUp(0)});
    keys.push_back({Input::GetKey(key), Input::GetKeyDown(key), Input::GetKeyUp(key)});
    // The count outlives the press, so it is recorded only in the frame of the press and reads 0
    // elsewhere.
    clicks.push_back(Input::GetMouseButtonDown(0) ? Input::GetMouseClickCount(0) : 0);
    touchCounts.push_back(Input::touchCount());
    // Without a touch this stores a default Touch, whose phase is also Began, so read it together
    // with touchCounts.
    firstTouch.push_back(Input::GetTouch(0));
  }
};

class InputTest : public ::testing::Test {
 protected:
  InputTest() {
    // Passing false leaves out the SDL source and the display hook, so events come from the script
    // alone. The system must exist before the next line asks it for its scripted source.
    InstallInput(w.runtime(), false);
    in = InputSystem::Get()->scripted();
    watcher = GameObject::Create("Watcher")->AddComponent<Watcher>();
  }
  testing::World w;
  ScriptedInput* in = nullptr;
  Watcher* watcher = nullptr;
};

TEST_F(InputTest, ButtonDownHeldUpReachUpdateInTheirFrames) {
  in->SetPointer({10, 20});
  in->Press();
  // The press lands in frame 0, so the release lands in frame 2 and frame 1 shows the button
  // merely held.
  in->Wait(2);
  in->Release();
  w.Step(5);
  std::vector<Seen> expected = {
      {true, true, false}, {true, false, false}, {false, false, true}, {false, false, false}, {false, false, false}};
  EXPECT_EQ(watcher->button, expected);
  EXPECT_EQ(Input::mousePosition(), Vec2(10, 20));
  EXPECT_EQ(in->pendingFrames(), 0u);
}

TEST_F(InputTest, PressAndReleaseInOneFrameAreBothSeenAndTheTouchEndsNextFrame) {
  in->SetPointer({5, 5});
  in->Press();
  in->Release();
  w.Step(3);
  // By the time Update runs the button is up again, yet both edges are still set.
  EXPECT_EQ(watcher->button[0], (Seen{false, true, true}));
  // The touch is listed for one frame more than the button, because its end is held back until
  // Began has been seen.
  EXPECT_EQ(watcher->touchCounts, (std::vector<int>{1, 1, 0}));
  EXPECT_EQ(watcher->firstTouch[0].phase, TouchPhase::Began);
  EXPECT_EQ(watcher->firstTouch[1].phase, TouchPhase::Ended);
}

// Time runs from press to press, so the pressed frame and the release frame add 2 to each gap. A
// gap of 5 means 7 frames, about 0.12 s, which chains; a gap of 30 means 32 frames, about 0.53 s,
// which does not. The step from (110, 100) to (100, 110) is about 14 pixels, within the limit of
// 40, while the jump to x = 300 is 200 pixels.
TEST_F(InputTest, ClickCountsChainOnlyWhenQuickAndClose) {
  struct Case {
    int gapFrames;  // frames between the release and the next press (1/60 s each)
    Vec2 pos;
    int expected;
  };
  // 0.3 s is 18 frames; each click itself takes one frame pressed.
  const Case cases[] = {
      {0, {100, 100}, 1},  // first click
      {5, {110, 100}, 2},  // quick and close: double
      {5, {100, 110}, 3},  // triple
      {30, {100, 100}, 1},  // too slow: starts over
      {3, {300, 100}, 1},  // too far: starts over
      {3, {300, 100}, 2},
  };
  std::vector<int> expected;
  for (const Case& c : cases) {
    in->Wait(c.gapFrames);
    for (int i = 0; i < c.gapFrames; ++i) expected.push_back(0);
    in->Click(c.pos);
    in->Wait(2);  // past the release
    expected.push_back(c.expected);
    expected.push_back(0);  // the release frame
  }
  // One entry is expected per frame, so the length of the list is also the number of steps: 46 gap
  // frames plus 2 for each of the 6 clicks makes 58.
  w.Step(static_cast<int>(expected.size()));
  EXPECT_EQ(watcher->clicks, expected);
}

TEST_F(InputTest, PointerEventsCarryClickCountsAndTheirOrder) {
  in->Click({50, 50});
  in->Wait(2);
  in->Click({52, 50});
  in->Wait(1);
  std::vector<PointerEvent> seen;
  // The event list is cleared at the start of each frame, so it has to be collected after every
  // single step. The two clicks take four frames: press, release, press, release.
  for (int i = 0; i < 4; ++i) {
    w.Step();
    for (const PointerEvent& e : Input::pointerEvents()) seen.push_back(e);
  }
  using PT = PointerEvent::Type;
  std::vector<std::pair<PT, int>> got,
      want = {{PT::Move, 0}, {PT::Down, 1}, {PT::Up, 1}, {PT::Move, 0}, {PT::Down, 2}, {PT::Up, 2}};
  for (const PointerEvent& e : seen) {
    EXPECT_EQ(e.pointerId, -1);
    got.emplace_back(e.type, e.clickCount);
  }
  EXPECT_EQ(got, want);
}

// The script spreads over six frames: down in 0, up in 1, down in 2, a repeat in 3, both releases
// in 4 and nothing in 5. The repeat must leave the key held without a second down edge.
TEST_F(InputTest, KeysGoDownAndUpOnceAndIgnoreRepeats) {
  watcher->key = Key::Escape;
  in->TapKey(Key::Escape);  // down now, up next frame
  in->Wait(2);
  in->PressKey(Key::Escape);
  in->Wait(1);
  in->PressKey(Key::Escape);  // a repeat while held
  in->Wait(1);
  in->ReleaseKey(Key::Escape);
  in->ReleaseKey(Key::Escape);  // a second release changes nothing
  in->PressKey(Key::None);
  w.Step(6);
  std::vector<Seen> expected = {{true, true, false},  {false, false, true}, {true, true, false},
                                {true, false, false}, {false, false, true}, {false, false, false}};
  EXPECT_EQ(watcher->keys, expected);
  EXPECT_FALSE(Input::GetKey(Key::None));
  EXPECT_FALSE(Input::GetKey(static_cast<Key>(250)));
}

TEST_F(InputTest, TheMouseIsTheFirstFingerThroughEveryPhase) {
  in->SetPointer({10, 10});
  in->Press();
  in->Wait(1);
  in->SetPointer({14, 10});
  in->Wait(2);
  in->Release();
  w.Step(5);
  std::vector<TouchPhase> phases;
  for (int i = 0; i < 4; ++i) phases.push_back(watcher->firstTouch[static_cast<size_t>(i)].phase);
  // The press is in frame 0, the move in frame 1, nothing happens in frame 2 and the release comes
  // in frame 3. The touch is still listed in that last frame and gone in frame 4.
  EXPECT_EQ(phases,
            (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Moved, TouchPhase::Stationary, TouchPhase::Ended}));
  EXPECT_EQ(watcher->firstTouch[1].deltaPosition, Vec2(4, 0));
  EXPECT_EQ(watcher->touchCounts, (std::vector<int>{1, 1, 1, 1, 0}));
  EXPECT_EQ(watcher->firstTouch[0].fingerId, 0);
}

TEST_F(InputTest, FingersGetTheLowestFreeIdAndOnlyTheFirstMovesTheMouse) {
  in->TouchDown(700, {10, 10});
  in->TouchDown(900, {200, 200});
  w.Step();
  ASSERT_EQ(Input::touchCount(), 2);
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  EXPECT_EQ(Input::GetTouch(1).fingerId, 1);
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  EXPECT_EQ(Input::mousePosition(), Vec2(10, 10));
  // The simulated mouse press is not a second pointer event.
  int downs = 0;
  for (const PointerEvent& e : Input::pointerEvents()) downs += e.type == PointerEvent::Type::Down;
  // Only the two fingers count. The left button that the first finger holds shows up in polling,
  // not as an event with a mouse id.
  EXPECT_EQ(downs, 2);

  in->TouchMove(900, {220, 200});  // the second finger does not move the mouse
  in->TouchUp(700, {12, 10});
  w.Step();
  EXPECT_TRUE(Input::GetMouseButtonUp(0));
  EXPECT_EQ(Input::mousePosition(), Vec2(12, 10));
  // The lifted finger is still listed as ended at index 0, so the second finger stays at index 1
  // in this frame.
  EXPECT_EQ(Input::GetTouch(1).phase, TouchPhase::Moved);

  in->TouchDown(800, {50, 50});  // id 0 is free again once the ended touch is gone
  w.Step();
  ASSERT_EQ(Input::touchCount(), 2);
  // The finger that arrived last comes first in the list, because it took over id 0 and touches
  // are sorted by id.
  EXPECT_EQ(Input::GetTouch(0).fingerId, 0);
  EXPECT_EQ(Input::GetTouch(0).position, Vec2(50, 50));
  EXPECT_FALSE(Input::GetMouseButton(0)) << "a later finger while another is down does not press the mouse";
  EXPECT_EQ(Input::GetTouch(5).fingerId, 0) << "out of range reads a default touch";
}

TEST_F(InputTest, DoubleTapCountsTaps) {
  in->TouchDown(1, {100, 100});
  in->Wait(1);
  in->TouchUp(1, {100, 100});
  in->Wait(3);
  // The second tap comes 4 frames after the first, about 0.07 s, and about 4.5 pixels away, so it
  // chains. Its device id differs on purpose: taps are counted across fingers.
  in->TouchDown(2, {104, 98});
  w.Step(5);
  EXPECT_EQ(watcher->firstTouch[0].tapCount, 1);
  EXPECT_EQ(watcher->firstTouch[4].tapCount, 2);
  EXPECT_EQ(watcher->firstTouch[4].phase, TouchPhase::Began);
}

TEST_F(InputTest, CancelLetsGoOfEverythingHeld) {
  watcher->key = Key::Space;
  in->PressKey(Key::Space);
  in->SetPointer({1, 1});
  // This holds the right button with the mouse, while the finger below holds the left one, so the
  // cancel has to release both kinds of holder. A right press makes no touch, which leaves the
  // finger at index 0.
  in->Press(1);
  in->TouchDown(3, {30, 30});
  in->Wait(1);
  in->CancelAll();
  w.Step(3);
  EXPECT_EQ(watcher->keys[1], (Seen{false, false, true}));
  EXPECT_EQ(watcher->button[1], (Seen{false, false, true}));
  EXPECT_EQ(watcher->firstTouch[1].phase, TouchPhase::Canceled);
  EXPECT_EQ(watcher->touchCounts[2], 0);
  EXPECT_FALSE(Input::GetMouseButton(1));
}

TEST(InputIdle, ReadsIdleWithoutAnInputSystem) {
  testing::World w;
  EXPECT_EQ(Input::touchCount(), 0);
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_FALSE(Input::GetKeyDown(Key::A));
  // An index past the last button must read as not pressed instead of reaching the array.
  EXPECT_FALSE(Input::GetMouseButton(7));
  w.Step();
}

TEST(Keys, NamesRoundTripAndRegisterForContent) {
  for (int i = 0; i < kKeyCount; ++i) {
    Key k = static_cast<Key>(i);
    // Names must be distinct for this to hold, since two keys with one name could not both come
    // back.
    EXPECT_EQ(KeyFromName(KeyName(k)), k) << KeyName(k);
  }
  EXPECT_EQ(KeyName(Key::Escape), "Escape");
  EXPECT_EQ(KeyName(Key::Alpha7), "Alpha7");
  EXPECT_EQ(KeyFromName("NoSuchKey"), Key::None);
  Registry r;
  RegisterInput(r);
  const EnumInfo* e = r.FindEnum(std::type_index(typeid(Key)));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->values.size(), static_cast<size_t>(kKeyCount));
  // Spot-checks that an entry's position in the registered list equals the key's numeric value.
  EXPECT_EQ(e->values[static_cast<size_t>(Key::Return)], (std::pair<std::string, int>{"Return", int(Key::Return)}));
}

// SDL events built by hand, with no window: positions use the fallback screen size.
class SdlInputTest : public InputTest {
 protected:
  SdlInputTest() : sdl(std::make_unique<SdlInputSource>()) {
    sdl->fallbackScreenSize = {100, 200};
    // The base fixture has already installed the input system, which now takes ownership; src only
    // borrows the source. Added this way, it does not become the system's own sdl() source, which
    // stays null.
    src = static_cast<SdlInputSource*>(InputSystem::Get()->AddSource(std::move(sdl)));
  }
  std::unique_ptr<SdlInputSource> sdl;
  SdlInputSource* src = nullptr;
};

TEST_F(SdlInputTest, MouseAndFingersFlipToBottomLeftPixels) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = 0;
  e.button.y = 0;  // top-left pixel
  src->Feed(e);
  w.Step();
  EXPECT_TRUE(Input::GetMouseButtonDown(0));
  // The mouse position is the centre of the pixel, and y is flipped: 0 + 0.5 across and 200 - 0.5
  // = 199.5 up.
  EXPECT_EQ(Input::mousePosition(), Vec2(0.5f, 199.5f));

  SDL_Event f{};
  f.type = SDL_FINGERDOWN;
  f.tfinger.touchId = 1;
  f.tfinger.fingerId = 9;
  f.tfinger.x = 0.25f;
  f.tfinger.y = 0.75f;
  src->Feed(f);
  w.Step();
  ASSERT_EQ(Input::touchCount(), 2);
  // Finger coordinates are fractions of the screen measured from the top: 0.25 * 100 = 25 and (1 -
  // 0.75) * 200 = 50. Index 0 is the touch of the mouse, still held from the first step.
  EXPECT_EQ(Input::GetTouch(1).position, Vec2(25, 50));
}

TEST_F(SdlInputTest, DropsRepeatsAndSynthesisedMouseAndMapsTheBackKey) {
  SDL_Event e{};
  e.type = SDL_MOUSEBUTTONDOWN;
  // SDL marks mouse events it makes up from touches with this id. The fingers already drive the
  // mouse here, so taking these too would count a press twice.
  e.button.which = SDL_TOUCH_MOUSEID;
  e.button.button = SDL_BUTTON_LEFT;
  src->Feed(e);
  SDL_Event k{};
  k.type = SDL_KEYDOWN;
  k.key.keysym.sym = SDLK_AC_BACK;
  src->Feed(k);
  w.Step();
  EXPECT_FALSE(Input::GetMouseButton(0));
  EXPECT_TRUE(Input::GetKeyDown(Key::Escape));

  k.type = SDL_KEYUP;
  // The repeat flag is set on a key up here, to show that a flagged event is dropped whichever way
  // the key goes.
  k.key.repeat = 1;
  src->Feed(k);
  w.Step();
  EXPECT_TRUE(Input::GetKey(Key::Escape)) << "a repeated event is not a release";

  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  FeedSdlEvent(focus);  // the current runtime has no SDL source of its own: ignored
  src->Feed(focus);
  w.Step();
  // Losing focus releases the key, although its only key up event was dropped above.
  EXPECT_TRUE(Input::GetKeyUp(Key::Escape));
  EXPECT_EQ(KeyFromSdl(SDLK_q), Key::Q);
  EXPECT_EQ(KeyFromSdl(SDLK_5), Key::Alpha5);
  EXPECT_EQ(KeyFromSdl(SDLK_F11), Key::F11);
  // A key without a mapping gives Key::None, which the input system ignores.
  EXPECT_EQ(KeyFromSdl(SDLK_CAPSLOCK), Key::None);
}

}  // namespace
}  // namespace engine
