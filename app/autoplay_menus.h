#pragma once
// The bot's choices between battles, made as a player makes them: from what the screen shows
// (the interface tree's paths, labels, pictures, prices and greyed buttons) and what a player
// knows of the game (coins, owned weapons, the loadout), acted on through the scripted
// pointer only.
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/ui/rect_transform.h"

namespace engine {
class ScriptedInput;
}

namespace patroller {
class WeaponData;
}

namespace patroller::app {

class MenuPlayer {
 public:
  // `seed` draws the now-and-then choices, so the same seed makes the same ones.
  MenuPlayer(engine::ScriptedInput* input, uint64_t seed);

  // Looks at the screen (every few frames) and presses what a player would press next.
  void Drive();
  // A new stage: its once-per-stage choices start again.
  void OnNewStage();
  // A battle just failed: true when the bot will answer with the revive (once a stage).
  bool StartRevive();
  // While reviving: true once the battle runs again, false while the revive is still on its
  // way; `gaveUp` turns true when it cannot happen (no button, no advertisement).
  bool Revived(bool battleRunning, bool& gaveUp);
  bool Reviving() const { return reviving_; }

  // A press at this point (screen pixels, origin bottom left) reaches the battle page's
  // fire area, not a page fading over it.
  static bool ReachesBattle(engine::Vec2 screen);

  // What was pressed, by the button's path below its canvas (tests read it).
  const std::map<std::string, int>& Presses() const { return presses_; }

 private:
  struct Seen {
    std::string path;  // from the canvas
    std::string name;
    int parent = -1;  // index in seen_, -1 for a canvas or a parent not shown
    engine::ui::Rect rect;  // screen pixels, origin top left
    std::string text, sprite;
    float alpha = 1;  // the page's fade times the graphic's own
    float shade = 1;  // the graphic's red channel: greyed buttons are darker
    bool interactable = true;
  };
  void Scan();
  const Seen* Find(const std::string& suffix) const;  // a pressable widget
  const Seen* Exact(const std::string& path) const;  // any shown widget
  // A shown widget below `s`, by names joined by "/"; paths repeat, so cards are told
  // apart by their place in the tree.
  const Seen* Child(const Seen& s, const std::string& below) const;
  bool Pressable(const Seen& s) const;
  bool Shown(const std::string& suffix) const { return Find(suffix) != nullptr; }
  void Press(const Seen& s);
  // A button that starts an advertisement: pressed again a little later when none came
  // (the next one may still be loading), a few times a stage; false once those are spent.
  bool PressAd(const Seen& s, const std::string& what);
  bool Chance(double p);

  bool AnswerServices();
  bool WeaponList();
  bool TrialPage();
  bool FailedPage();
  bool SuccessPage();
  bool PiecePage();
  bool CardPick();
  bool MenuPage();

  // The weapon worth a slot: owned (or, in the menu, affordable) and stronger than the
  // weakest equipped one; null when the loadout is as good as it gets.
  WeaponData* BetterWeapon(bool buying) const;
  // The slot (0-2) a stronger weapon replaces.
  int WeakestSlot() const;

  engine::ScriptedInput* input_;
  std::mt19937_64 rng_;
  std::vector<Seen> seen_;
  int wait_ = 0;  // frames until the next look
  std::map<std::string, int> presses_;
  std::string lastListRect_;  // the weapon list's place at the last look: it slides
  int listPresses_ = 0;
  long long coinsBefore_ = -1;  // at the last press, to see what it cost
  std::string lastPress_;

  // This stage's choices.
  std::map<std::string, int> adTries_;
  bool trialDecided_ = false, takeTrial_ = false;
  bool extraDecided_ = false, takeExtra_ = false;
  bool revivedThisStage_ = false, reviving_ = false, revivePressed_ = false, reviveRefused_ = false;
  bool reviveGranted_ = false;  // paid: the battle runs again behind the closing page
  int reviveWaits_ = 0;
  int storeBuys_ = 0;
  int menuListVisits_ = 0;  // the start scene has no stage of its own: reset with the next
};

}  // namespace patroller::app
