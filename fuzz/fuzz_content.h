#pragma once
// A content folder for one fuzz input: the shipped folders it needs linked in, the input
// written as one file of its own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace patroller::fuzz {

class FuzzFolder {
 public:
  // `linked`: shipped content folders linked in whole ("sounds", ...); `own`: a folder of
  // its own for the input, holding links to the shipped files when `withShipped`.
  FuzzFolder(const std::vector<std::string>& linked, const std::string& own, bool withShipped);
  ~FuzzFolder();
  const std::string& root() const { return root_; }
  // Writes the input as <folder>/<name>.json.
  void Write(const std::string& folder, const std::string& name, const uint8_t* data, size_t size) const;

 private:
  std::string root_;
};

// Quiet logs and a data folder of the fuzzer's, once per process.
void QuietProcess();

// Runs `body`; a content error is the expected answer to bad content, anything else
// escaping is a finding (libFuzzer reports the abort with its input).
template <class F>
void ExpectOnlyContentErrors(F&& body);

}  // namespace patroller::fuzz

#include "engine/content/value.h"

template <class F>
void patroller::fuzz::ExpectOnlyContentErrors(F&& body) {
  try {
    body();
  } catch (const engine::content::ContentError&) {
  }
}
