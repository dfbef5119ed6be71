#pragma once
#include <memory>

#include "ads/base_ad.h"
#include "engine/core/component.h"

namespace patroller {

// Owner of the one ad service, made on first use and kept until the process ends.
class LocalAdManager : public engine::Component {
 public:
  // Until the publisher-kit service is built, the first call makes an EditorAd.
  static BaseAd& Instance();
  // Installs another implementation (the kit service at start-up; tests).
  static void SetInstance(std::unique_ptr<BaseAd> ad);

 private:
  static std::unique_ptr<BaseAd>& instance();
};

}  // namespace patroller
