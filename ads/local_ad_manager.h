#pragma once
#include <memory>

#include "ads/base_ad.h"
#include "engine/core/component.h"

namespace patroller {

// Owner of the one ad service, made on first use and kept until the process ends.
class LocalAdManager : public engine::Component {
 public:
  // The first call makes the publisher-kit service, or the EditorAd when useEditorAd is
  // set (the test fixture; --dev --editor-ads).
  static BaseAd& Instance();
  static bool HasInstance() { return instance() != nullptr; }
  // Installs another implementation (tests).
  static void SetInstance(std::unique_ptr<BaseAd> ad);
  static inline bool useEditorAd = false;

 private:
  static std::unique_ptr<BaseAd>& instance();
};

}  // namespace patroller
