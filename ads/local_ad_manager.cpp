#include "ads/local_ad_manager.h"

#include "ads/editor_ad.h"

namespace patroller {

std::unique_ptr<BaseAd>& LocalAdManager::instance() {
  static std::unique_ptr<BaseAd> ad;
  return ad;
}

BaseAd& LocalAdManager::Instance() {
  std::unique_ptr<BaseAd>& ad = instance();
  if (!ad) ad = std::make_unique<EditorAd>();
  return *ad;
}

void LocalAdManager::SetInstance(std::unique_ptr<BaseAd> ad) { instance() = std::move(ad); }

}  // namespace patroller
