#pragma once
// The start screen's row of stage markers for the current area (with the boss picture and
// the endless notice), one marker, and the level label that fades in on the game page.
#include <string>

#include "engine/content/registry.h"
#include "engine/core/component.h"
#include "engine/tween/tween.h"

namespace engine::ui {
class Image;
class Text;
class Sprite;
}  // namespace engine::ui

namespace patroller {

class UILevelItem : public engine::Component {
 public:
  engine::Ref<engine::ui::Image> image;
  engine::ui::Sprite* noPassSprite = nullptr;
  engine::ui::Sprite* passSprite = nullptr;
  void SetIsPass(bool b);
};

class UIHomeLevel : public engine::Component {
 public:
  engine::Prefab normalItem, rewardItem;  // UILevelItem templates
  engine::Ref<engine::Transform> itemsTransform;
  engine::Ref<engine::GameObject> levelsObject;
  engine::Ref<engine::GameObject> bossImageObject;  // a text label among its children
  engine::Ref<engine::GameObject> endlessInfo;

  void Start() override;
  // The marker of the current stage (null when the current stage has none).
  UILevelItem* CurrentItem() const { return current_.Get(); }
  void OnDestroy() override { pulse_.Kill(); }

 private:
  engine::Ref<UILevelItem> current_;
  engine::TweenHandle pulse_;
};

class UILevelInfo : public engine::Component {
 public:
  engine::Ref<engine::ui::Text> textName, textNum;
  void Show(const std::string& name, const std::string& num);
};

}  // namespace patroller
