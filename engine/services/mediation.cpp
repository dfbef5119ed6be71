/*
 * Simulates an advertising SDK: initialisation, consent, loading, showing and banners, with each
 * step written to the event log through Rec. The usual order is SetSdkKey, InitializeSdk, Load,
 * then Show; a step taken too early is answered with an error code. Load moves a unit to Ready
 * after a random delay, Show starts TickShowing once per frame, and FinishShow ends the display.
 * Results reach listeners through the per-format signals, mostly by way of the Scheduler. One
 * process-wide State holds it all except the frame counts and autoClose, which are public statics.
 */
#include "engine/services/mediation.h"

#include <chrono>
#include <map>
#include <optional>
#include <random>

#include "engine/services/event_log.h"
#include "engine/services/scheduler.h"
#include "engine/store/store.h"

namespace engine::services {
namespace {
constexpr const char* kConsentKey = "mediation_consent";

// A unit goes from Idle to Loading in Load, to Ready when filled, to Showing in Show and back to
// Idle in FinishShow. A failed load or DestroyBanner also returns it to Idle.
enum class UnitState { Idle, Loading, Ready, Showing };

struct State {
  AdFill fill = AdFill::Fill;
  // The fixed default seed gives the same delays in each run for the same sequence of calls;
  // SetSeed replaces it.
  std::mt19937_64 rng{20240601};
  std::string sdkKey, userId;
  std::map<std::string, std::string> extras;
  bool initializing = false, initialized = false;
  Signal<const SdkConfiguration&> onInit;
  // Indexed by the numeric value of AdFormat, as is loads, so a new format needs both arrays
  // enlarged.
  Mediation::FormatEvents events[3];
  std::map<std::pair<int, std::string>, UnitState> units;
  int loads[3] = {0, 0, 0};
  std::optional<Mediation::Showing> showing;
  Scheduler::Id showJob = 0;
  bool consentShowing = false;
  std::function<void(const ConsentError*)> consentDone;
  std::map<std::string, bool> banners;  // unit -> visible
  uint64_t impressions = 0;
  uint64_t runId = 0;
};
State& S() {
  static State& s = *new State();  // never destroyed: services are called until the process ends
  return s;
}

void Rec(const std::string& event, EventLog::Fields f = {}) { EventLog::Record("mediation", event, f); }

// Returns 6 to 12 seconds when the fill is Slow and 0.3 to 1.5 otherwise. Passing false keeps the
// quick range, which SDK initialisation uses. Each call advances the shared generator, so an added
// call shifts the delays after it.
double LoadSeconds(bool mayBeSlow = true) {
  State& s = S();
  std::uniform_real_distribution<double> quick(0.3, 1.5), slow(6.0, 12.0);
  return s.fill == AdFill::Slow && mayBeSlow ? slow(s.rng) : quick(s.rng);
}

// Creates the entry as Idle on first use. The reference stays valid while other units are added,
// because std::map does not move its elements.
UnitState& Unit(AdFormat f, const std::string& unit) { return S().units[{static_cast<int>(f), unit}]; }

std::string NewImpressionId() {
  State& s = S();
  // Zero means not drawn yet. The random part comes from random_device and not from s.rng, so a
  // fixed seed does not repeat ids between runs.
  if (s.runId == 0) {
    // Unique across runs without any shared counter: the start time and a random part.
    std::random_device rd;
    auto now = std::chrono::system_clock::now().time_since_epoch().count();
    s.runId = (static_cast<uint64_t>(now) << 16) ^ ((static_cast<uint64_t>(rd()) << 32) | rd());
  }
  // The longest id is 16 hex digits, a dash and 20 decimal digits, 37 characters plus the
  // terminator, so 48 bytes are enough.
  char buf[48];
  std::snprintf(buf, sizeof buf, "%016llx-%llu", static_cast<unsigned long long>(s.runId),
                static_cast<unsigned long long>(++s.impressions));
  return buf;
}

void FinishShow(bool early) {
  State& s = S();
  if (!s.showing) return;
  // Copied because the reset below destroys the original, while the record and the scheduled event
  // still need its values.
  Mediation::Showing ad = *s.showing;
  s.showing.reset();
  // Needed when Close ends the display between ticks; otherwise the countdown job would stay
  // registered.
  Scheduler::Cancel(s.showJob);
  Unit(ad.format, ad.unit) = UnitState::Idle;
  Rec("hidden", {{"format", Mediation::FormatName(ad.format)},
                 {"unit", ad.unit},
                 {"impression", ad.impressionId},
                 {"early", early},
                 {"rewarded", ad.rewardGranted}});
  Scheduler::After(0, [f = ad.format, unit = ad.unit] { S().events[static_cast<int>(f)].hidden(unit); });
}

// Advances the display by one frame and returns true while it needs another. With 300 frames, the
// 300th tick makes the advertisement closable and the 301st closes it if autoClose is on.
bool TickShowing() {
  State& s = S();
  if (!s.showing) return false;
  Mediation::Showing& ad = *s.showing;
  if (ad.framesLeft > 0 && --ad.framesLeft == 0) {
    ad.closable = true;
    if (ad.format == AdFormat::Rewarded && !ad.rewardGranted) {
      // Set before the signal, so that if a handler closes the advertisement, FinishShow records
      // it as rewarded.
      ad.rewardGranted = true;
      AdReward r;
      r.impressionId = ad.impressionId;
      Rec("reward", {{"unit", ad.unit}, {"impression", ad.impressionId}, {"label", r.label}, {"amount", r.amount}});
      // Called directly within the tick, not through the Scheduler. A handler may call Close,
      // which empties s.showing and leaves ad dangling, hence the check that follows.
      s.events[static_cast<int>(AdFormat::Rewarded)].receivedReward(ad.unit, r);
      if (!s.showing) return false;  // the reward handler closed it
    }
    return true;  // closes on a later frame, as a person would
  }
  if (ad.closable && Mediation::autoClose) {
    FinishShow(false);
    return false;
  }
  return true;
}
}  // namespace

const char* Mediation::FormatName(AdFormat f) {
  switch (f) {
    case AdFormat::Interstitial: return "interstitial";
    case AdFormat::Rewarded: return "rewarded";
    case AdFormat::Banner: return "banner";
  }
  return "?";
}

void Mediation::SetFill(AdFill fill) { S().fill = fill; }
AdFill Mediation::Fill() { return S().fill; }
// Matches the exact lower-case words; for other text it returns false and leaves out unchanged.
bool Mediation::ParseFill(const std::string& t, AdFill& out) {
  if (t == "fill") out = AdFill::Fill;
  else if (t == "nofill") out = AdFill::NoFill;
  else if (t == "slow") out = AdFill::Slow;
  else return false;
  return true;
}
void Mediation::SetSeed(uint64_t seed) { S().rng.seed(seed); }

void Mediation::SetSdkKey(const std::string& key) { S().sdkKey = key; }
void Mediation::SetUserId(const std::string& id) { S().userId = id; }
void Mediation::SetExtraParameter(const std::string& k, const std::string& v) { S().extras[k] = v; }

void Mediation::InitializeSdk() {
  State& s = S();
  if (s.initializing || s.initialized) return;
  s.initializing = true;
  Params extras;
  for (auto& [k, v] : s.extras) extras[k] = v;
  // Only whether a key is set goes into the log, not the key itself.
  Rec("initialize", {{"sdk_key", !s.sdkKey.empty()}, {"user_id", s.userId}, {"extra", extras}});
  // Half of a quick draw gives 0.15 to 0.75 seconds, even when the fill is Slow.
  Scheduler::After(LoadSeconds(false) * 0.5, [] {
    State& st = S();
    st.initializing = false;
    // The key is read when the job runs, so one set during the wait still counts. Without a key
    // both flags end up false: onInit still fires, and InitializeSdk can be called again.
    st.initialized = !st.sdkKey.empty();
    SdkConfiguration c = Configuration();
    Rec("sdk_initialized", {{"initialized", c.initialized}, {"consent_flow", c.consentFlowType}});
    st.onInit(c);
  });
}

bool Mediation::IsInitialized() { return S().initialized; }
SdkConfiguration Mediation::Configuration() {
  SdkConfiguration c;
  c.initialized = S().initialized;
  c.consentFlowType = ConsentFlowType();
  c.consentDialogState = c.initialized ? 1 : 0;
  return c;
}
Signal<const SdkConfiguration&>& Mediation::OnSdkInitialized() { return S().onInit; }

int Mediation::ConsentFlowType() { return S().initialized ? 2 : 0; }

void Mediation::ShowConsentFlow(std::function<void(const ConsentError*)> done) {
  State& s = S();
  Rec("consent_flow", {{"type", ConsentFlowType()}});
  ConsentError err;
  if (!s.initialized) err = {-1, "The mediation SDK is not initialised"};
  else if (s.consentShowing) err = {-2, "A consent flow is already showing"};
  if (err.code != 0) {
    Rec("consent_flow_error", {{"code", err.code}, {"message", err.message}});
    // The error is captured by value, so the pointer given to done is valid only during that call.
    Scheduler::After(0, [done, err] {
      if (done) done(&err);
    });
    return;
  }
  s.consentShowing = true;
  // Held until AnswerConsent, which is what ends the flow.
  s.consentDone = std::move(done);
}

bool Mediation::IsConsentFlowShowing() { return S().consentShowing; }

void Mediation::AnswerConsent(bool accept) {
  State& s = S();
  if (!s.consentShowing) return;
  s.consentShowing = false;
  // Without a current store the answer is not remembered, but the flow still ends and done still
  // runs.
  if (Store* st = Store::Current()) st->SetInt(kConsentKey, accept ? 1 : 0);
  Rec("consent", {{"accepted", accept}});
  auto done = std::move(s.consentDone);
  // A moved-from std::function has an unspecified value, so it is emptied explicitly.
  s.consentDone = nullptr;
  Scheduler::After(0, [done] {
    if (done) done(nullptr);
  });
}

int Mediation::HasUserConsent() {
  Store* st = Store::Current();
  // A missing store looks the same as a question never answered: both give -1.
  return st ? st->GetInt(kConsentKey, -1) : -1;
}

Mediation::FormatEvents& Mediation::Events(AdFormat f) { return S().events[static_cast<int>(f)]; }
int Mediation::LoadsStarted(AdFormat f) { return S().loads[static_cast<int>(f)]; }

void Mediation::Load(AdFormat f, const std::string& unit) {
  State& s = S();
  UnitState& u = Unit(f, unit);
  if (u == UnitState::Loading || u == UnitState::Showing) return;  // its answer is on its way
  // Counts requests that get an answer of their own, including those for a ready unit and those
  // refused before initialisation.
  ++s.loads[static_cast<int>(f)];
  Rec("load", {{"format", FormatName(f)}, {"unit", unit}});
  // A filled unit is announced again without a new load and stays Ready.
  if (u == UnitState::Ready) {
    Scheduler::After(0, [f, unit] { S().events[static_cast<int>(f)].loaded(unit); });
    return;
  }
  // The unit stays Idle here, so it can be loaded once the SDK is initialised.
  if (!s.initialized) {
    Rec("load_failed", {{"format", FormatName(f)}, {"unit", unit}, {"code", kNotInitialized}});
    Scheduler::After(0, [f, unit] { S().events[static_cast<int>(f)].loadFailed(unit, kNotInitialized); });
    return;
  }
  u = UnitState::Loading;
  Scheduler::After(LoadSeconds(), [f, unit] {
    State& st = S();
    UnitState& us = Unit(f, unit);
    // The unit may have left Loading during the wait, for instance through DestroyBanner; the
    // answer is then dropped without an event.
    if (us != UnitState::Loading) return;
    // The fill is read when the load ends, while the delay was chosen at its start. Switching to
    // NoFill during the wait makes this load fail; Slow counts as filled.
    if (st.fill == AdFill::NoFill) {
      us = UnitState::Idle;
      Rec("load_failed", {{"format", FormatName(f)}, {"unit", unit}, {"code", kNoFill}});
      st.events[static_cast<int>(f)].loadFailed(unit, kNoFill);
    } else {
      us = UnitState::Ready;
      Rec("loaded", {{"format", FormatName(f)}, {"unit", unit}});
      st.events[static_cast<int>(f)].loaded(unit);
    }
  });
}

bool Mediation::IsReady(AdFormat f, const std::string& unit) {
  // Uses find rather than Unit, so that asking does not create an entry.
  auto it = S().units.find({static_cast<int>(f), unit});
  return it != S().units.end() && it->second == UnitState::Ready;
}

void Mediation::Show(AdFormat f, const std::string& unit) {
  State& s = S();
  Rec("show", {{"format", FormatName(f)}, {"unit", unit}});
  int code = 0;
  // A display in progress takes precedence: an unloaded unit requested meanwhile gets
  // kAlreadyShowing, not kNotReady.
  if (s.showing) code = kAlreadyShowing;
  else if (!IsReady(f, unit)) code = kNotReady;
  if (code != 0) {
    Rec("failed_to_display", {{"format", FormatName(f)}, {"unit", unit}, {"code", code}});
    Scheduler::After(0, [f, unit, code] { S().events[static_cast<int>(f)].failedToDisplay(unit, code); });
    return;
  }
  Unit(f, unit) = UnitState::Showing;
  Showing ad;
  ad.format = f;
  ad.unit = unit;
  ad.impressionId = NewImpressionId();
  ad.rewarded = f == AdFormat::Rewarded;
  // At least one frame is needed, because TickShowing sets closable only when the count drops to
  // zero. Starting at 0 would leave the advertisement on screen with closable false.
  ad.totalFrames = ad.framesLeft = std::max(1, f == AdFormat::Rewarded ? rewardedFrames : interstitialFrames);
  s.showing = ad;
  Rec("displayed", {{"format", FormatName(f)}, {"unit", unit}, {"impression", ad.impressionId}});
  Scheduler::After(0, [f, unit] { S().events[static_cast<int>(f)].displayed(unit); });
  s.showJob = Scheduler::EveryFrame(TickShowing);
}

// The pointer is good only until the display ends, so fetch it afresh rather than storing it.
const Mediation::Showing* Mediation::Current() { return S().showing ? &*S().showing : nullptr; }

bool Mediation::Close() {
  State& s = S();
  if (!s.showing) return false;
  if (!s.showing->closable && s.showing->format == AdFormat::Interstitial) return false;
  // A rewarded advertisement closed with 100 frames left is recorded as early and not rewarded;
  // after the countdown early is false.
  FinishShow(!s.showing->closable);
  return true;
}

void Mediation::Click() {
  State& s = S();
  if (!s.showing) return;
  Rec("clicked", {{"format", FormatName(s.showing->format)}, {"unit", s.showing->unit}});
  Scheduler::After(0,
                   [f = s.showing->format, unit = s.showing->unit] { S().events[static_cast<int>(f)].clicked(unit); });
}

void Mediation::CreateBanner(const std::string& unit, const std::string& position) {
  Rec("banner_create", {{"unit", unit}, {"position", position}});
  S().banners[unit] = false;
  Load(AdFormat::Banner, unit);
}
void Mediation::SetBannerBackgroundColor(const std::string& unit, const std::string& color) {
  Rec("banner_color", {{"unit", unit}, {"color", color}});
}
void Mediation::ShowBanner(const std::string& unit) {
  // The count check keeps the index operator from adding a banner that was never created. The
  // request is recorded either way.
  if (S().banners.count(unit)) S().banners[unit] = true;
  Rec("banner_show", {{"unit", unit}});
}
void Mediation::HideBanner(const std::string& unit) {
  if (S().banners.count(unit)) S().banners[unit] = false;
  Rec("banner_hide", {{"unit", unit}});
}
void Mediation::DestroyBanner(const std::string& unit) {
  S().banners.erase(unit);
  // Besides clearing a filled banner, this makes a load still in progress drop its answer.
  Unit(AdFormat::Banner, unit) = UnitState::Idle;
  Rec("banner_destroy", {{"unit", unit}});
}

void Mediation::Reset() {
  State& s = S();
  // Must come before the State is rebuilt, since the job's id is lost with it.
  Scheduler::Cancel(s.showJob);
  // Rebuilt in place because S() returns a reference bound once to this storage.
  s.~State();
  new (&s) State();
  // These settings live outside State, so their defaults are repeated here and must match the
  // header.
  autoClose = true;
  interstitialFrames = 300;
  rewardedFrames = 600;
}
}  // namespace engine::services
