/*
 * Checks PlainStringValues against nlohmann's full parse, which serves as the authority on what is
 * valid and which strings come out in what order. One helper walks a parsed document to build the
 * expected list, and the tests compare it with the scan over a fixed table, the content folders
 * and randomly edited text. An answer has to match the parse exactly. A refusal is acceptable only
 * where the table or a backslash in the file predicts it, while the random test simply skips
 * refused texts.
 */
#include "engine/content/json_strings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace engine::content {
namespace {

// What a full parse finds: string values at any depth up to `maxDepth`, keys left out.
void Reference(const nlohmann::json& j, int maxDepth, std::vector<std::string>& out, int depth = 0) {
  // Strings are taken before the depth is looked at, so one sitting inside exactly `maxDepth`
  // containers counts, while a container at that depth is not entered. A bare top-level string has
  // depth 0.
  if (j.is_string()) {
    out.push_back(j.get<std::string>());
  } else if ((j.is_array() || j.is_object()) && depth < maxDepth) {
    // Iterating an object yields its values in key order, because nlohmann::json keeps members in
    // a sorted map.
    for (const auto& e : j) Reference(e, maxDepth, out, depth + 1);
  }
}

// Nested(2) gives ["d1",["d2","deepest"]], so the number in each string is its depth. Nested(300)
// read to depth 256 must therefore yield d1 to d256 and drop the rest.
std::string Nested(int levels) {
  std::string s;
  for (int i = 0; i < levels; ++i) s += "[\"d" + std::to_string(i + 1) + "\",";
  s += "\"deepest\"";
  for (int i = 0; i < levels; ++i) s += "]";
  return s;
}

TEST(PlainStringValuesTest, AnswersAsAFullParseOrNotAtAll) {
  struct Case {
    std::string text;
    bool answers;  // false: escapes, other bytes or not JSON, for the full parser
  };
  // In the row with two "a" members the later one wins and the order is by key, so the result is
  // 6, 5, 1, and the strings 2, 3 and 4 vanish with the first "a".
  const std::vector<Case> cases = {
      {R"({"name": "Village", "children": [{"template": "PF Soldier", "n": 3}]})", true},
      {R"(["a", ["b", ["c"]], {"k": {"k2": "d"}}, "e"])", true},
      {R"({"template": "PF A", "overrides": {"PF A/Gun": {"speed": 1.5e3, "x": -0.25}}})", true},
      {R"({"empty": {}, "none": [], "s": "", "t": true, "f": false, "z": null})", true},
      {" \t\r\n\"top\" \n", true},
      {R"([0, -0, 12, 3.5, 1E+2, 1e-400, 123456789012345678901234567890])", true},
      {Nested(300), true},
      // Members as a parse orders them: by key, the last of equal keys kept.
      {R"({"z": "1", "a": ["2", {"y": "3", "b": "4"}], "m": "5", "a": "6"})", true},
      {"[\"caf\xc3\xa9\", \"\xe2\x82\xac\xf0\x9f\x9a\x81\", \"del \x7f\"]", true},
      // Escapes: the full parser decodes them.
      {R"({"a": "line\nbreak"})", false},
      {R"({"a": "quote \" inside"})", false},
      {R"(["\u00e9"])", false},
      // Bytes that are no UTF-8: overlong, a surrogate, past U+10FFFF, cut short, a lone continuation.
      {"[\"\xc0\xaf\"]", false},
      {"[\"\xed\xa0\x80\"]", false},
      {"[\"\xf4\x90\x80\x80\"]", false},
      {"[\"\xe2\x82\"]", false},
      {"[\"\x80\"]", false},
      {"\xef\xbb\xbf{\"a\": \"b\"}", false},
      // Not JSON.
      {"", false},
      {"   ", false},
      {R"({"a": "b",})", false},
      {R"(["a", "b",])", false},
      {R"({"a" "b"})", false},
      {R"({"a": "b"} x)", false},
      {R"({"a": "b"}{})", false},
      {R"(["a")", false},
      {R"(["a"})", false},
      {R"({"a": "unterminated)", false},
      {"[\"tab\there\"]", false},
      {R"([01])", false},
      {R"([1.])", false},
      {R"([.5])", false},
      {R"([1e])", false},
      {R"([-])", false},
      {R"([1e400])", false},
      {R"([truex])", false},
      {R"([nul])", false},
      {R"({"a": 1 // note
        })",
       false},
      {R"({3: "x"})", false},
  };
  for (const Case& c : cases) {
    // The limit may change which strings are returned but never whether the text is accepted:
    // deeper parts are still validated.
    for (int maxDepth : {256, 1}) {
      // The existing entry shows that results are appended, and that a refusal takes back only
      // what the scan itself added.
      std::vector<std::string> got{"kept"};
      const bool answered = PlainStringValues(c.text, maxDepth, got);
      EXPECT_EQ(answered, c.answers) << c.text;
      // With exceptions turned off, invalid text gives a discarded value instead of throwing.
      const nlohmann::json doc = nlohmann::json::parse(c.text, nullptr, false);
      if (c.answers) {
        ASSERT_FALSE(doc.is_discarded()) << "the case is no JSON: " << c.text;
        std::vector<std::string> want{"kept"};
        Reference(doc, maxDepth, want);
        EXPECT_EQ(got, want) << c.text << " at depth " << maxDepth;
      } else {
        EXPECT_EQ(got, std::vector<std::string>{"kept"}) << "a refusal adds nothing: " << c.text;
      }
    }
  }
}

TEST(PlainStringValuesTest, TheShippedContentIsReadWithoutTheFullParserWhereItHasNoEscapes) {
  namespace fs = std::filesystem;
  int files = 0;
  for (const char* dir : {"templates", "scenes"})
    for (const auto& e : fs::directory_iterator(fs::path(PATROLLER_SOURCE_DIR) / "content" / dir)) {
      std::ifstream in(e.path(), std::ios::binary);
      const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
      std::vector<std::string> got, want;
      // Valid JSON can hold a backslash only inside a string, so finding one anywhere is enough to
      // expect a refusal.
      const bool escapes = text.find('\\') != std::string::npos;  // a few names in other scripts
      ASSERT_EQ(PlainStringValues(text, 256, got), !escapes) << e.path();
      if (escapes) continue;
      Reference(nlohmann::json::parse(text), 256, want);
      EXPECT_EQ(got, want) << e.path();
      ++files;
    }
  // Without a minimum count the test would pass even if nearly every file were skipped.
  EXPECT_GT(files, 50);
}

// Mangled documents: whenever the scan answers, a full parse accepts the text and agrees.
TEST(PlainStringValuesTest, AMangledDocumentIsReadAsAFullParseReadsItOrLeftToIt) {
  // Unedited, this yields "c" then "PF Tower" at depth 2: the other values lie deeper or lose to
  // the second "a".
  const std::string base =
      R"({"name": "PF Tower", "layer": 9, "children": [{"template": "PF Gun", "position": [1, -2.5, 3e1]},)"
      R"( {"name": "Top", "active": false, "components": [{"type": "Light", "color": "#ffcc00", "x": null}]}],)"
      R"( "overrides": {"Gun:Turret": {"speed": 12, "tag": "caf)"
      "\xc3\xa9"
      R"("}}, "a": "b", "a": ["c"]})";
  const std::string alphabet = "{}[],:\" 0123456789.-+eEtrufalsn\\\x7f\xc3\xa9\xe2\x82\xac\xed\xf4";
  // The fixed seed repeats the same edits on each run, so a failure can be reproduced.
  std::mt19937 rng(21);
  int answered = 0, agreed = 0;
  for (int i = 0; i < 4000; ++i) {
    std::string text = base;
    const int edits = 1 + static_cast<int>(rng() % 3);
    for (int e = 0; e < edits; ++e) {
      const size_t at = rng() % text.size();
      const char c = alphabet[rng() % alphabet.size()];
      switch (rng() % 3) {
        case 0: text[at] = c; break;
        case 1: text.insert(text.begin() + static_cast<ptrdiff_t>(at), c); break;
        default: text.erase(at, 1);
      }
    }
    std::vector<std::string> got;
    // Edits may leave valid JSON that the scan still declines, such as text with an escape, so a
    // refusal proves nothing here.
    if (!PlainStringValues(text, 2, got)) continue;
    ++answered;
    const nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    ASSERT_FALSE(doc.is_discarded()) << "answered for text that is no JSON: " << text;
    std::vector<std::string> want;
    Reference(doc, 2, want);
    EXPECT_EQ(got, want) << text;
    agreed += got == want;
  }
  EXPECT_GT(answered, 400);  // the mangling leaves many documents valid
  EXPECT_EQ(agreed, answered);
}

}  // namespace
}  // namespace engine::content
