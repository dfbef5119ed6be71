/*
 * Keeps the ad service in a function-local static and builds it lazily; a null SetInstance makes
 * the next Instance call build afresh, and replacing destroys the old service.
 */
#include "ads/local_ad_manager.h"

#include "ads/editor_ad.h"
#include "ads/quill_kit_ad.h"

namespace patroller {

std::unique_ptr<BaseAd>& LocalAdManager::instance() {
  static std::unique_ptr<BaseAd> ad;
  return ad;
}

BaseAd& LocalAdManager::Instance() {
  std::unique_ptr<BaseAd>& ad = instance();
  if (!ad) {
    if (useEditorAd) ad = std::make_unique<EditorAd>();
    else ad = std::make_unique<QuillKitAd>();
  }
  return *ad;
}

void LocalAdManager::SetInstance(std::unique_ptr<BaseAd> ad) { instance() = std::move(ad); }

}  // namespace patroller
