/*
 * Records a play session as a text file of lines, reads it back, and computes the digests that tie
 * a replay to its content and its outcome. ReplayWriter::Open writes the header and saved profile,
 * Step, Events and Resize add body lines, and Finish closes the file; ReadReplay insists on that
 * order of parts and fills a Replay. Both sides share the event names and the quoting, and Line
 * splits and checks what is read. SnapshotProfile and RestoreProfile move saved values between a
 * store and a replay, and ReplayInput hands out the events by frame number.
 */
#include "app/replay.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <type_traits>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>

#include "battle/game_manager.h"
#include "engine/core/scene_manager.h"
#include "engine/core/time.h"
#include "engine/input/key.h"
#include "engine/store/store.h"

#ifndef PATROLLER_VERSION
#error "PATROLLER_VERSION comes from the project's version in CMake"
#endif
#ifndef PATROLLER_BUILD
#error "PATROLLER_BUILD marks builds that play apart (CMake)"
#endif

namespace patroller::app {

namespace fs = std::filesystem;
using T = engine::InputEvent::Type;

namespace {
constexpr const char* kMagic = "patroller-replay";
// ReadReplay takes only this number, and its messages spell out "patroller-replay 1" by hand, so
// they have to change along with it.
constexpr int kFormat = 1;

// FNV-1a, 64 bits: XOR the byte in, then multiply. The caller gives the starting value and h
// carries over, so data fed in pieces hashes the same as in one go. The cast keeps bytes from 0x80
// up from being sign-extended into the high bits.
void Fnv(uint64_t& h, const char* data, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    h ^= static_cast<unsigned char>(data[i]);
    h *= 0x100000001b3ull;
  }
}

// Printable ASCII as it is; quotes, backslashes and every other byte escaped, so that
// any saved value comes back byte for byte and a line stays a line.
std::string Quote(const std::string& s) {
  std::string o = "\"";
  for (char c : s) {
    // Unsigned, so that a byte such as 0xe9 prints as two digits and not as a sign-extended
    // ffffffe9. The buffer below then has just enough room: backslash, x, two digits and the
    // terminator. A newline comes out as \x0a.
    auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      o += '\\';
      o += c;
    } else if (u < 0x20 || u >= 0x7f) {
      char buf[5];
      std::snprintf(buf, sizeof buf, "\\x%02x", u);
      o += buf;
    } else {
      o += c;
    }
  }
  return o + "\"";
}

std::string Num(float v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));  // nine digits bring a float back exactly
  return buf;
}

struct EventName {
  T type;
  const char* name;
};
// EventLine and ParseEvent both search this table, one by type and one by name. A new event type
// needs an entry here, a case in both of their switches, and its name in ParseEvent's message.
constexpr EventName kEventNames[] = {
    {T::PointerMove, "move"},   {T::PointerDown, "down"},       {T::PointerUp, "up"},
    {T::Scroll, "scroll"},      {T::FingerDown, "finger-down"}, {T::FingerMove, "finger-move"},
    {T::FingerUp, "finger-up"}, {T::KeyDown, "key-down"},       {T::KeyUp, "key-up"},
    {T::CancelAll, "cancel"},
};

// The order of the fields is the one ParseEvent reads by position. Button 0 pressed at (100, 50.5)
// in frame 12 gives "12 down 100 50.5 0"; for fingers the id comes before the position, as in "12
// finger-down 3 100 50.5".
std::string EventLine(int64_t frame, const engine::InputEvent& e) {
  std::string name;
  for (const EventName& n : kEventNames)
    if (n.type == e.type) name = n.name;
  std::string line = std::to_string(frame) + " " + name;
  const std::string pos = Num(e.position.x) + " " + Num(e.position.y);
  switch (e.type) {
    case T::PointerMove:
    case T::Scroll: line += " " + pos; break;
    case T::PointerDown:
    case T::PointerUp: line += " " + pos + " " + std::to_string(e.button); break;
    case T::FingerDown:
    case T::FingerMove:
    case T::FingerUp: line += " " + std::to_string(e.finger) + " " + pos; break;
    case T::KeyDown:
    case T::KeyUp: line += " " + std::string(engine::KeyName(e.key)); break;
    case T::CancelAll: break;
  }
  return line;
}

// One line of a replay file, split into words and quoted strings.
class Line {
 public:
  // Splits at spaces; a token that starts with a quote runs to its closing quote instead and may
  // hold spaces. Splitting stops at the first malformed string and leaves the tokens found so far,
  // so check bad() before using any of them.
  Line(const std::string& file, int number, const std::string& text) : file_(file), number_(number) {
    size_t i = 0;
    while (i < text.size()) {
      if (text[i] == ' ') {
        ++i;
        continue;
      }
      Token t;
      if (text[i] == '"') {
        t.quoted = true;
        ++i;
        bool closed = false;
        while (i < text.size()) {
          char c = text[i++];
          if (c == '"') {
            closed = true;
            break;
          }
          if (c != '\\') {
            t.text += c;
            continue;
          }
          // The index is already past the backslash here. For \x41 it stands on the x: the two
          // digits after it parse as 65, the letter A, and adding 3 steps over x, 4 and 1.
          if (i < text.size() && (text[i] == '"' || text[i] == '\\')) {
            t.text += text[i++];
          } else if (i + 2 < text.size() && text[i] == 'x' && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
                     std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            t.text += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 3;
          } else {
            // Holds what was expected, not what went wrong, because the caller passes it to Error,
            // which puts "expected" in front.
            bad_ = "a string with only \\\", \\\\ and \\xHH escapes";
            return;
          }
        }
        if (!closed) {
          bad_ = "a closing quote";
          return;
        }
      } else {
        size_t end = text.find(' ', i);
        if (end == std::string::npos) end = text.size();
        t.text = text.substr(i, end - i);
        i = end;
      }
      tokens_.push_back(std::move(t));
    }
  }

  size_t size() const { return tokens_.size(); }
  // No bounds check: the index must be below size(). ReadReplay refuses empty lines before it asks
  // for word 0, and tests for two tokens before word 1.
  const std::string& word(size_t i) const { return tokens_[i].text; }
  bool bad() const { return !bad_.empty(); }
  const std::string& badWhat() const { return bad_; }

  std::string Error(const std::string& expected) const {
    return file_ + ":" + std::to_string(number_) + ": expected " + expected;
  }

  // Each takes token `i` as its kind, or says what it expected. Numbers take the whole token
  // (floats only finite ones).
  template <typename T>
  bool Number(size_t i, T& out, std::string& error, const std::string& what) const {
    if (i < size() && !tokens_[i].quoted) {
      const std::string& s = tokens_[i].text;
      // from_chars stops at the first character that doesn't fit, so the end pointer must reach
      // the end of the token: "12x" parses as 12 but is refused. In that case out has already been
      // changed, so its value counts only when this returns true.
      auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
      bool finite = true;
      // from_chars also reads words such as "inf" and "nan" as floats, hence the separate test.
      if constexpr (std::is_floating_point_v<T>) finite = std::isfinite(out);
      if (ec == std::errc() && end == s.data() + s.size() && finite) return true;
    }
    error = Error(what + Got(i));
    return false;
  }
  bool Int(size_t i, int64_t& out, std::string& error, const std::string& what) const {
    return Number(i, out, error, what);
  }
  bool Unsigned(size_t i, uint64_t& out, std::string& error, const std::string& what) const {
    return Number(i, out, error, what);
  }
  bool Float(size_t i, float& out, std::string& error, const std::string& what) const {
    return Number(i, out, error, what);
  }
  bool String(size_t i, std::string& out, std::string& error, const std::string& what) const {
    if (i < size() && tokens_[i].quoted) {
      out = tokens_[i].text;
      return true;
    }
    error = Error(what + Got(i));
    return false;
  }
  bool Word(size_t i, std::string& out, std::string& error, const std::string& what) const {
    if (i < size() && !tokens_[i].quoted) {
      out = tokens_[i].text;
      return true;
    }
    error = Error(what + Got(i));
    return false;
  }
  // Checked after the fields themselves, so a missing field is reported by its own name; what is
  // left to catch is mostly extra tokens, which get the longer message.
  bool Count(size_t n, std::string& error, const std::string& what) const {
    if (size() == n) return true;
    error = Error(what + (size() > n ? ", and nothing after it" : ""));
    return false;
  }

 private:
  struct Token {
    std::string text;
    bool quoted = false;
  };
  std::string Got(size_t i) const {
    if (i >= size()) return ", got the end of the line";
    std::string shown = tokens_[i].quoted ? Quote(tokens_[i].text) : tokens_[i].text;
    // Keeps a long token from flooding the message. For a quoted token the 40 characters are
    // counted after escaping, so its closing quote may be cut off.
    if (shown.size() > 40) shown = shown.substr(0, 40) + "...";
    // Shown words may hold any bytes: quote them so that the message stays one line.
    return ", got " + (tokens_[i].quoted ? shown : Quote(shown));
  }
  std::string file_;
  int number_;
  std::vector<Token> tokens_;
  std::string bad_;
};

// Reads the fields by position, and each && or || chain stops at the first one that fails, so the
// error names the leftmost wrong token. On false, ev may be partly filled. The order of frames
// isn't checked here; ReadReplay does that with the frame number returned.
bool ParseEvent(const Line& l, Replay::Event& ev, std::string& error) {
  if (!l.Int(0, ev.frame, error, "a frame number")) return false;
  std::string name;
  if (!l.Word(1, name, error, "an event after the frame number")) return false;
  std::optional<T> type;
  for (const EventName& n : kEventNames)
    if (name == n.name) type = n.type;
  if (!type) {
    error =
        l.Error("one of move, down, up, scroll, finger-down, finger-move, finger-up, key-down, key-up, cancel, got " +
                Quote(name));
    return false;
  }
  engine::InputEvent& e = ev.event;
  e = {};
  e.type = *type;
  int64_t n = 0;
  switch (*type) {
    case T::PointerMove:
    case T::Scroll:
      return l.Float(2, e.position.x, error, "x") && l.Float(3, e.position.y, error, "y") &&
             l.Count(4, error, name + " x y");
    case T::PointerDown:
    case T::PointerUp:
      if (!l.Float(2, e.position.x, error, "x") || !l.Float(3, e.position.y, error, "y") ||
          !l.Int(4, n, error, "a button number") || !l.Count(5, error, name + " x y button"))
        return false;
      // Tested while still 64 bits wide, so a huge number can't wrap into the valid range in the
      // cast below.
      if (n < 0 || n > 255) {
        error = l.Error("a button from 0 to 255");
        return false;
      }
      e.button = static_cast<int>(n);
      return true;
    case T::FingerDown:
    case T::FingerMove:
    case T::FingerUp:
      return l.Int(2, e.finger, error, "a finger id") && l.Float(3, e.position.x, error, "x") &&
             l.Float(4, e.position.y, error, "y") && l.Count(5, error, name + " finger x y");
    case T::KeyDown:
    case T::KeyUp: {
      std::string key;
      if (!l.Word(2, key, error, "a key name") || !l.Count(3, error, name + " key")) return false;
      e.key = engine::KeyFromName(key);
      // None also stands for a name that wasn't recognised, so it is accepted only when the line
      // really says "None".
      if (e.key == engine::Key::None && key != "None") {
        error = l.Error("a key name such as Escape or Alpha1, got " + Quote(key));
        return false;
      }
      return true;
    }
    case T::CancelAll: return l.Count(2, error, "cancel alone");
  }
  return false;
}
}  // namespace

// Hashes each regular file's path and bytes. Paths are taken relative to the root, so the same
// content in another folder gives the same digest, while renaming a file changes it.
std::string ContentDigest(const std::string& root) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, fs::directory_options::follow_directory_symlink, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_regular_file(ec)) files.push_back(it->path());
  }
  // Directory iteration has no fixed order; without the sort the same content could give different
  // digests on two machines.
  std::sort(files.begin(), files.end());
  uint64_t h = 0xcbf29ce484222325ull;
  std::vector<char> buf(1 << 16);
  for (const fs::path& f : files) {
    const std::string rel = f.lexically_relative(root).generic_string();
    Fnv(h, rel.data(), rel.size() + 1);  // with its terminator: "ab"+"c" differs from "a"+"bc"
    std::ifstream in(f, std::ios::binary);
    while (in) {
      in.read(buf.data(), static_cast<std::streamsize>(buf.size()));
      // The last read usually comes up short and marks the stream as failed, but gcount still
      // tells how much arrived. A file of 70000 bytes is hashed as 65536 and then 4464.
      Fnv(h, buf.data(), static_cast<size_t>(in.gcount()));
    }
    // A zero byte closes each file's contents, so an empty file also leaves a mark after its name.
    const char end = 0;
    Fnv(h, &end, 1);
  }
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

// ReadReplay compares this text exactly, so a changed content file is enough to refuse older
// replays. Nothing is put between PATROLLER_BUILD and "content.", so a separator has to be part of
// the macro.
std::string GameVersion(const std::string& contentRoot) {
  return std::string(PATROLLER_VERSION) + "+" + PATROLLER_BUILD + "content." + ContentDigest(contentRoot);
}

// Builds a text from the active scene, the frame and tick counts, the battle's counters and the
// saved values, and hashes it, so runs that end alike give the same digest. Without a game manager
// or a store, that part is left out.
std::string OutcomeDigest(const engine::Store* store) {
  std::string text = engine::SceneManager::ActiveSceneName() + "\n" + std::to_string(engine::Time::frameCount) + " " +
                     std::to_string(engine::Time::gameTicks) + "\n";
  if (const GameManager* gm = GameManager::instance.Get())
    text += std::to_string(gm->EnemyKillCount()) + " " + std::to_string(gm->VehicleDestroyCount()) + " " +
            std::to_string(gm->EndHP().value_or(-1)) + " " + std::to_string(gm->shotCount) + "\n";
  if (store) {
    for (const ProfileValue& v : SnapshotProfile(*store)) {
      // Values under this prefix don't count towards the outcome, so they may differ between two
      // runs that still match.
      if (v.key.rfind("reward_", 0) == 0) continue;
      text += Quote(v.key) + (v.isInt ? " " + std::to_string(v.intValue) : " " + Quote(v.text)) + "\n";
    }
  }
  uint64_t h = 0xcbf29ce484222325ull;
  Fnv(h, text.data(), text.size());
  // Sixteen digits and the terminator. The zero padding matters: ReadReplay takes an outcome only
  // when it has exactly 16 lower-case digits.
  char out[17];
  std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
  return out;
}

std::vector<ProfileValue> SnapshotProfile(const engine::Store& store) {
  std::vector<ProfileValue> out;
  for (const std::string& k : store.Keys()) {
    ProfileValue v;
    v.key = k;
    // An integer key reads the same whatever the default; a text key gives the default back.
    int a = store.GetInt(k, 0), b = store.GetInt(k, 1);
    // A saved 7 reads as 7 both times and is an integer; a text key gives back 0 and then 1, so
    // the two differ. Probing with a single default couldn't tell a text key from an integer that
    // happens to equal it.
    v.isInt = a == b;
    if (v.isInt) v.intValue = a;
    else v.text = store.GetString(k);
    out.push_back(std::move(v));
  }
  return out;
}

// Replaces the whole profile: keys that aren't in the values are gone afterwards. True only when
// each value was set and the batch itself succeeded.
bool RestoreProfile(engine::Store& store, const std::vector<ProfileValue>& values) {
  bool ok = true;
  bool committed = store.Batch([&] {
    store.DeleteAll();
    // The old ok stands last in the && so that the remaining values are still set after one has
    // failed.
    for (const ProfileValue& v : values)
      ok = (v.isInt ? store.SetInt(v.key, v.intValue) : store.SetString(v.key, v.text)) && ok;
  });
  return ok && committed;
}

// Steps hold only the changes, so a length applies until the next step. With steps at frames 1 and
// 10, frame 9 takes the length from 1 and frame 10 its own. Frames before the first step get a
// sixtieth of a second. The search needs the steps sorted by frame, which ReadReplay checks.
int64_t Replay::TicksOf(int64_t frame) const {
  auto it = std::upper_bound(steps.begin(), steps.end(), frame, [](int64_t f, const Step& s) { return f < s.frame; });
  if (it == steps.begin()) return engine::Time::SecondsToTicks(1.0 / 60.0);
  return std::prev(it)->ticks;
}

// Goes through the file line by line, with part telling which kind of line is due; the parts only
// move forward, and the first line that doesn't fit ends the reading with an error. If the file
// can't be opened, out keeps its old value; after any later failure it may be half filled and
// shouldn't be used.
bool ReadReplay(const std::string& path, const std::string& expectedVersion, Replay& out, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = path + ": cannot read the replay";
    return false;
  }
  out = Replay{};
  enum class Part { Magic, Header, Profile, Body, Ended } part = Part::Magic;
  std::set<std::string> seen;
  // In the order the writer puts them, so that the first one missing is named.
  static const char* const kRequired[] = {"version", "seed", "clock", "source", "scene",
                                          "screen",  "ads",  "lang",  "dev",    "editor-ads"};
  // The four keys that aren't also in kRequired may be missing, and the Replay then keeps its
  // defaults. A new key needs an entry here, a branch below and a line in ReplayWriter::Open;
  // without a branch it would fall to the last else and be read as the number of stages.
  static const std::set<std::string> kKnown = {"version", "seed",      "clock", "source",        "scene",
                                               "screen",  "ads",       "lang",  "dev",           "editor-ads",
                                               "stages",  "bot-skill", "show",  "show-colliders"};
  int64_t profileLeft = 0;
  int64_t lastFrame = 0;
  std::string text;
  int number = 0;
  while (std::getline(in, text)) {
    ++number;
    // The file is opened as binary, so a file with Windows line ends still has the carriage return
    // here, and it would otherwise stick to the last token.
    if (!text.empty() && text.back() == '\r') text.pop_back();
    Line l(path, number, text);
    if (l.bad()) {
      error = l.Error(l.badWhat());
      return false;
    }
    if (part == Part::Ended) {
      if (l.size() == 0) continue;
      error = l.Error("nothing after the end line");
      return false;
    }
    if (l.size() == 0) {
      error = l.Error(part == Part::Magic ? "\"patroller-replay 1\"" : "a line, not an empty one");
      return false;
    }
    const std::string& key = l.word(0);
    if (part == Part::Magic) {
      int64_t format = 0;
      if (key != kMagic || !l.Int(1, format, error, "the format number") || format != kFormat || l.size() != 2) {
        error = l.Error("\"patroller-replay 1\" (is this a replay file?)");
        return false;
      }
      part = Part::Header;
      continue;
    }
    if (part == Part::Header) {
      if (key == "profile") {
        // The profile line closes the header, so this is the moment to see that nothing required
        // is missing; optional lines can't follow it either.
        for (const char* k : kRequired) {
          if (!seen.count(k)) {
            error = l.Error("the \"" + std::string(k) + "\" line before the profile");
            return false;
          }
        }
        if (!l.Int(1, profileLeft, error, "the number of saved values") || !l.Count(2, error, "profile COUNT"))
          return false;
        if (profileLeft < 0 || profileLeft > 1'000'000) {
          error = l.Error("a number of saved values from 0 to 1000000");
          return false;
        }
        // With no saved values the profile part has to be skipped, because only a kv line that
        // brings the count down to zero leaves it.
        part = profileLeft > 0 ? Part::Profile : Part::Body;
        continue;
      }
      if (!kKnown.count(key)) {
        error = l.Error(
            "one of version, seed, clock, source, scene, screen, ads, lang, dev, editor-ads, stages, "
            "bot-skill or profile, got " +
            Quote(key));
        return false;
      }
      if (!seen.insert(key).second) {
        error = l.Error("one \"" + key + "\" line, not a second");
        return false;
      }
      int64_t n = 0;
      bool ok = true;
      if (key == "version") {
        ok = l.String(1, out.version, error, "the game version in quotes") && l.Count(2, error, "version \"TEXT\"");
        // Compared as soon as it is read. The writer puts this line first, so a replay from
        // another build is refused for that reason and not for some later line.
        if (ok && out.version != expectedVersion) {
          error = path + ": recorded by Patroller " + out.version + ", this is " + expectedVersion +
                  ": a replay plays only in the game and content that made it";
          return false;
        }
      } else if (key == "seed") {
        ok = l.Unsigned(1, out.seed, error, "a seed from 0 to 18446744073709551615") && l.Count(2, error, "seed N");
      } else if (key == "clock") {
        ok = l.Int(1, out.clock, error, "UTC seconds") && l.Count(2, error, "clock SECONDS");
      } else if (key == "source") {
        ok = l.Word(1, out.source, error, "bot, window or headless") && l.Count(2, error, "source WHO");
        if (ok && out.source != "bot" && out.source != "window" && out.source != "headless") {
          error = l.Error("bot, window or headless, got " + Quote(out.source));
          ok = false;
        }
      } else if (key == "scene") {
        ok = l.String(1, out.scene, error, "a scene name in quotes") && l.Count(2, error, "scene \"NAME\"");
      } else if (key == "screen") {
        ok = l.Word(1, out.screen, error, "WIDTHxHEIGHT") && l.Count(2, error, "screen WIDTHxHEIGHT");
      } else if (key == "ads") {
        ok = l.Word(1, out.ads, error, "fill, nofill or slow") && l.Count(2, error, "ads FILL");
      } else if (key == "lang") {
        ok = l.String(1, out.lang, error, "a language in quotes") && l.Count(2, error, "lang \"CODE\"");
      } else if (key == "bot-skill") {
        ok = l.String(1, out.botSkill, error, "a skill in quotes") && l.Count(2, error, "bot-skill \"SKILL\"");
      } else if (key == "show") {
        ok = l.String(1, out.show, error, "a screen name in quotes") && l.Count(2, error, "show \"SCREEN\"");
      } else {  // dev, editor-ads, show-colliders, stages
        ok = l.Int(1, n, error, key == "stages" ? "a number of stages" : "0 or 1") && l.Count(2, error, key + " N");
        if (ok && key != "stages" && n != 0 && n != 1) {
          error = l.Error("0 or 1");
          ok = false;
        }
        // Also keeps the number within int for the cast below: 1 << 30 is 1073741824, under the
        // limit of 2147483647.
        if (ok && (n < 0 || n > (1 << 30))) {
          error = l.Error("a number of stages from 0 to 1073741824");
          ok = false;
        }
        if (key == "dev") out.dev = n == 1;
        else if (key == "editor-ads") out.editorAds = n == 1;
        else if (key == "show-colliders") out.showColliders = n == 1;
        else out.stages = static_cast<int>(n);
      }
      if (!ok) return false;
      continue;
    }
    if (part == Part::Profile) {
      ProfileValue v;
      std::string type;
      if (key != "kv") {
        error = l.Error("a \"kv\" line (" + std::to_string(profileLeft) + " saved values still to come), got " +
                        Quote(key));
        return false;
      }
      if (!l.String(1, v.key, error, "the saved key in quotes") || !l.Word(2, type, error, "int or text")) return false;
      if (type == "int") {
        int64_t n = 0;
        if (!l.Int(3, n, error, "a whole number") || !l.Count(4, error, "kv \"KEY\" int N")) return false;
        if (n < INT32_MIN || n > INT32_MAX) {
          error = l.Error("a whole number from -2147483648 to 2147483647");
          return false;
        }
        v.isInt = true;
        v.intValue = static_cast<int>(n);
      } else if (type == "text") {
        if (!l.String(3, v.text, error, "the saved text in quotes") || !l.Count(4, error, "kv \"KEY\" text \"TEXT\""))
          return false;
      } else {
        error = l.Error("int or text, got " + Quote(type));
        return false;
      }
      out.profile.push_back(std::move(v));
      // After "profile 2" the count goes 2, 1, 0, and the second kv line opens the body. A third
      // would be taken for an event and refused for lacking a frame number.
      if (--profileLeft == 0) part = Part::Body;
      continue;
    }
    // The body: frame lengths, events in frame order, the outcome, the end.
    if (key == "outcome") {
      std::string hex;
      // A non-empty outcome doubles as the sign that its line was seen; that works because only a
      // full 16 digits are ever stored.
      if (!out.outcome.empty()) {
        error = l.Error("one \"outcome\" line, not a second");
        return false;
      }
      if (!l.Word(1, hex, error, "16 hex digits") || !l.Count(2, error, "outcome HEX")) return false;
      if (hex.size() != 16 || !std::all_of(hex.begin(), hex.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) && !std::isupper(static_cast<unsigned char>(c));
          })) {
        error = l.Error("16 lower-case hex digits, got " + Quote(hex));
        return false;
      }
      out.outcome = hex;
      continue;
    }
    // Together with the next check this makes the outcome and end lines a closing pair: nothing
    // may come between them, and neither is enough alone.
    if (!out.outcome.empty() && key != "end") {
      error = l.Error("the \"end FRAME\" line after the outcome");
      return false;
    }
    if (key == "end" && out.outcome.empty()) {
      error = l.Error("an \"outcome HEX\" line before the end");
      return false;
    }
    if (key == "end" || key == "step") {
      int64_t frame = 0;
      if (!l.Int(1, frame, error, "a frame number")) return false;
      // Steps, resizes and events share lastFrame, so the body as a whole runs in frame order,
      // which TicksOf and ReplayInput::Drain depend on. Equal frames are allowed: after an event
      // in frame 30, "step 30" passes and "step 29" doesn't. Only the end line may name frame 0.
      if (frame < lastFrame || frame < (key == "end" ? 0 : 1)) {
        error = l.Error("frame " + std::to_string(frame) + " not before frame " + std::to_string(lastFrame) +
                        " (lines go in frame order)");
        return false;
      }
      lastFrame = frame;
      if (key == "end") {
        if (!l.Count(2, error, "end FRAME")) return false;
        out.endFrame = frame;
        part = Part::Ended;
        continue;
      }
      Replay::Step s{frame, 0};
      if (!l.Int(2, s.ticks, error, "the frame's length in ticks") || !l.Count(3, error, "step FRAME TICKS"))
        return false;
      if (s.ticks < 0 || s.ticks > engine::Time::kTicksPerSecond) {
        error = l.Error("a frame length from 0 to " + std::to_string(engine::Time::kTicksPerSecond) + " ticks");
        return false;
      }
      out.steps.push_back(s);
      continue;
    }
    // Resizes start with the frame like events do and are told apart by the second word. This has
    // to come before ParseEvent, which doesn't know "screen".
    if (l.size() >= 2 && l.word(1) == "screen") {
      Replay::Resize z;
      std::string size;
      char x = 0, extra = 0;
      if (!l.Int(0, z.frame, error, "a frame number") || !l.Word(2, size, error, "WIDTHxHEIGHT") ||
          !l.Count(3, error, "FRAME screen WIDTHxHEIGHT"))
        return false;
      // Exactly three conversions must succeed. "1280x720" gives 3, "1280x" gives 2, and
      // "1280x720p" gives 4 because the extra character is read as well.
      if (std::sscanf(size.c_str(), "%d%c%d%c", &z.width, &x, &z.height, &extra) != 3 || x != 'x' || z.width < 1 ||
          z.height < 1 || z.width > 16384 || z.height > 16384) {
        error = l.Error("a screen size WIDTHxHEIGHT of 1 to 16384 pixels each, got " + Quote(size));
        return false;
      }
      if (z.frame < std::max<int64_t>(1, lastFrame)) {
        error = l.Error("frame " + std::to_string(z.frame) + " not before frame " +
                        std::to_string(std::max<int64_t>(1, lastFrame)) + " (lines go in frame order)");
        return false;
      }
      lastFrame = z.frame;
      out.resizes.push_back(z);
      continue;
    }
    Replay::Event ev;
    if (!ParseEvent(l, ev, error)) return false;
    if (ev.frame < std::max<int64_t>(1, lastFrame)) {
      error = l.Error("frame " + std::to_string(ev.frame) + " not before frame " +
                      std::to_string(std::max<int64_t>(1, lastFrame)) + " (lines go in frame order)");
      return false;
    }
    lastFrame = ev.frame;
    out.events.push_back(ev);
  }
  // The lines ran out before the end line. The part reached tells what was still due, and the
  // error points to the line after the last one read.
  if (part != Part::Ended) {
    const char* wanted = part == Part::Magic     ? "\"patroller-replay 1\""
                         : part == Part::Header  ? "the header and a \"profile\" line"
                         : part == Part::Profile ? "the rest of the saved values"
                                                 : "an \"end FRAME\" line (was the recording cut short?)";
    error = path + ":" + std::to_string(number + 1) + ": expected " + wanted + ", got the end of the file";
    return false;
  }
  return true;
}

// Overwrites an existing file. The header goes out in the order of kRequired, with the optional
// lines next and the profile last, since ReadReplay takes no header line after it.
bool ReplayWriter::Open(const std::string& path, const Replay& h, std::string& error) {
  path_ = path;
  out_.open(path, std::ios::binary | std::ios::trunc);
  if (!out_) {
    error = "--record: cannot write " + path;
    return false;
  }
  out_ << kMagic << " " << kFormat << "\n";
  out_ << "version " << Quote(h.version) << "\n";
  out_ << "seed " << h.seed << "\n";
  out_ << "clock " << h.clock << "\n";
  out_ << "source " << h.source << "\n";
  out_ << "scene " << Quote(h.scene) << "\n";
  out_ << "screen " << h.screen << "\n";
  out_ << "ads " << h.ads << "\n";
  out_ << "lang " << Quote(h.lang) << "\n";
  out_ << "dev " << (h.dev ? 1 : 0) << "\n";
  out_ << "editor-ads " << (h.editorAds ? 1 : 0) << "\n";
  // The optional lines are written only when they say something; ReadReplay leaves its defaults
  // where they are missing.
  if (h.stages > 0) out_ << "stages " << h.stages << "\n";
  if (!h.botSkill.empty()) out_ << "bot-skill " << Quote(h.botSkill) << "\n";
  if (!h.show.empty()) out_ << "show " << Quote(h.show) << "\n";
  if (h.showColliders) out_ << "show-colliders 1\n";
  // The count must match the kv lines that follow, because ReadReplay uses it to find where the
  // body starts.
  out_ << "profile " << h.profile.size() << "\n";
  for (const ProfileValue& v : h.profile) {
    out_ << "kv " << Quote(v.key) << " ";
    if (v.isInt) out_ << "int " << v.intValue << "\n";
    else out_ << "text " << Quote(v.text) << "\n";
  }
  // A stream that has failed stays failed and ignores later output, so one test covers all the
  // lines above.
  if (!out_) {
    error = "--record: cannot write " + path;
    return false;
  }
  return true;
}

// Meant to be given each frame's length, and writes only the changes; TicksOf fills the gaps.
// Lengths of 100, 100 and 120 in frames 1 to 3 leave lines for frames 1 and 3, if the length
// before was another.
void ReplayWriter::Step(int64_t frame, int64_t ticks) {
  if (ticks == lastTicks_) return;
  lastTicks_ = ticks;
  out_ << "step " << frame << " " << ticks << "\n";
}

// Keeps the order of events within a frame. Calls to this, Step and Resize must come with frames
// that never go down, or ReadReplay refuses the file.
void ReplayWriter::Events(int64_t frame, const std::vector<engine::InputEvent>& events) {
  for (const engine::InputEvent& e : events) out_ << EventLine(frame, e) << "\n";
}

void ReplayWriter::Resize(int64_t frame, int width, int height) {
  out_ << frame << " screen " << width << "x" << height << "\n";
}

// Must be the last call, since ReadReplay allows nothing but blank lines after the end. The
// outcome has to be in the form OutcomeDigest returns.
bool ReplayWriter::Finish(int64_t endFrame, const std::string& outcome, std::string& error) {
  out_ << "outcome " << outcome << "\n";
  out_ << "end " << endFrame << "\n";
  // Writes may still sit in the buffer; flushing first lets a full disk, for example, show up in
  // the test below.
  out_.flush();
  if (!out_) {
    error = "--record: cannot write " + path_;
    return false;
  }
  return true;
}

// Adds this frame's events to out and moves past them, so a second call in the same frame adds
// nothing. Events of frames that were passed over are dropped, not delivered late: with events at
// 5, 5 and 8, a call in frame 5 gives two, and if the next call is in frame 9, the third is lost.
// The events must be in frame order.
void ReplayInput::Drain(std::vector<engine::InputEvent>& out) {
  const int64_t frame = engine::Time::frameCount;
  while (next_ < events_.size() && events_[next_].frame <= frame) {
    if (events_[next_].frame == frame) out.push_back(events_[next_].event);
    ++next_;
  }
}

}  // namespace patroller::app
