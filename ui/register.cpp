/*
 * Enters the interface's types in the engine's content registry: the name each type goes by, and
 * the fields and methods that can be reached by name. RegisterUi does this in one pass of chained
 * builder calls, where Component, Struct, Enum or Asset opens a chain and Field or Method pairs a
 * string with a member pointer. Nested structs and the enum are entered ahead of the component
 * whose fields hold them. The compiler checks the member pointers but not the strings, so a
 * misspelt string still builds. The list of social links also carries a check on its values.
 */
#include "ui/register.h"

#include "audio/audio_data.h"
#include "battle/buff_data.h"
#include "engine/content/registry.h"
#include "engine/core/transform.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/sprite.h"
#include "engine/ui/widgets.h"
#include "ui/ui_button.h"
#include "ui/ui_card_item.h"
#include "ui/ui_fire_area.h"
#include "ui/ui_game.h"
#include "ui/ui_hud.h"
#include "ui/ui_level.h"
#include "ui/ui_loading.h"
#include "ui/ui_page.h"
#include "ui/ui_player_options.h"
#include "ui/ui_pop_tip.h"
#include "ui/ui_weapon_info.h"
#include "ui/ui_weapon_list.h"
#include "tween/tween_components.h"

namespace patroller {

// Keeps no state of its own; all it produces goes into the registry passed in. A new member of one
// of these classes stays unknown by name until it gets a line here. Renaming a member breaks the
// build at its pointer, but the string beside it has to be judged separately, because content may
// still use the old spelling.
void RegisterUi(engine::Registry& r) {
  // Entered with its name alone: the component can be asked for by name, but this registration
  // offers nothing on it to set or call.
  r.Component<UIFireArea>("UIFireArea");
  // The spelling "disactive" is part of two registered names; correcting it here alone would cut
  // off content that uses them as they stand. In, Out and SetState are passed without a cast, so
  // adding an overload of one of them means choosing the intended one here explicitly.
  r.Component<UIPage>("UIPage")
      .Field("triggerInOnStart", &UIPage::triggerInOnStart)
      .Field("activeWhenIn", &UIPage::activeWhenIn)
      .Field("disactiveWhenOut", &UIPage::disactiveWhenOut)
      .Field("delayDisactive", &UIPage::delayDisactive)
      .Field("delayIn", &UIPage::delayIn)
      .Field("delayOut", &UIPage::delayOut)
      .Field("audioIn", &UIPage::audioIn)
      .Field("audioOut", &UIPage::audioOut)
      .Field("onIn", &UIPage::onIn)
      .Field("onOut", &UIPage::onOut)
      .Method("In", &UIPage::In)
      .Method("Out", &UIPage::Out)
      .Method("SetState", &UIPage::SetState);
  // Name only, like UIFireArea; a field added to the class needs its own entry before content can
  // set it.
  r.Component<UIMenu>("UIMenu");
  // Adds the ten entries that a plain button and a switching button have in common, so the two
  // lists cannot drift apart. The parameter is auto because the builder's type differs for each
  // component, and the builder is returned so that the caller can go on chaining. The member
  // pointers are those of UIButton, so the lambda fits only UIButton and types derived from it.
  auto button = [](auto b) {
    return b.Field("PointerEnter", &UIButton::PointerEnter)
        .Field("PointerExit", &UIButton::PointerExit)
        .Field("PointerDown", &UIButton::PointerDown)
        .Field("PointerUp", &UIButton::PointerUp)
        .Field("PointerClick", &UIButton::PointerClick)
        .Field("PointerClickDouble", &UIButton::PointerClickDouble)
        .Field("PointerMove", &UIButton::PointerMove)
        .Field("audioClick", &UIButton::audioClick)
        .Field("hapticType", &UIButton::hapticType)
        .Field("altKey", &UIButton::altKey);
  };
  // The returned builder is dropped, as a plain button has nothing to add to the shared entries.
  button(r.Component<UIButton>("UIButton"));
  // Continues the chain that the lambda returns: first the ten shared entries, then the three
  // fields and the method that belong to the switch. An entry meant for both kinds of button goes
  // in the lambda, not here.
  button(r.Component<UIButtonSwitch>("UIButtonSwitch"))
      .Field("StartValue", &UIButtonSwitch::StartValue)
      .Field("On", &UIButtonSwitch::On)
      .Field("Off", &UIButtonSwitch::Off)
      .Method("SetState", &UIButtonSwitch::SetState);
  // The underscore belongs to the registered name "_current". Setting that field writes the member
  // directly, whereas SetCurrent runs the component's code, so the two entries are not
  // interchangeable.
  r.Component<UISwitch>("UISwitch")
      .Field("onSprite", &UISwitch::onSprite)
      .Field("offSprite", &UISwitch::offSprite)
      .Field("_current", &UISwitch::_current)
      .Method("SetCurrent", &UISwitch::SetCurrent);
  // One field and no method: by name the bar can be assigned, while progress has to be driven from
  // code.
  r.Component<UILoading>("UILoading").Field("bar", &UILoading::bar);
  // The two offsets are separate entries, so one can be tuned without touching the other.
  // UpdatePos is entered too, which lets the position be refreshed by a call by name.
  r.Component<UISceneAnchor>("UISceneAnchor")
      .Field("target", &UISceneAnchor::target)
      .Field("sceneOffset", &UISceneAnchor::sceneOffset)
      .Field("uiOffset", &UISceneAnchor::uiOffset)
      .Method("UpdatePos", &UISceneAnchor::UpdatePos);
  // Entered ahead of the weapon widgets below, which have star fields of their own.
  r.Component<UIWeaponStars>("UIWeaponStars").Field("stars", &UIWeaponStars::stars);
  // Fields only: content can wire up the parts of this widget, but it cannot call into it by name.
  // Whatever changes on it during play is changed from code.
  r.Component<UIWeaponInfo>("UIWeaponInfo")
      .Field("fillAmmoOut", &UIWeaponInfo::fillAmmoOut)
      .Field("reloadFill", &UIWeaponInfo::reloadFill)
      .Field("backgroundImage", &UIWeaponInfo::backgroundImage)
      .Field("weaponImage", &UIWeaponInfo::weaponImage)
      .Field("weaponNameText", &UIWeaponInfo::weaponNameText)
      .Field("weaponStars", &UIWeaponInfo::weaponStars)
      .Field("selectedBackground", &UIWeaponInfo::selectedBackground)
      .Field("normalBackground", &UIWeaponInfo::normalBackground);
  // The five coloured backgrounds are separate fields rather than a list, so a sixth colour needs
  // a new member and a new line here. UICardItem below has the same five names and would need the
  // same change. The index is an ordinary field, so it can be set from content as well as from
  // code.
  r.Component<UIWeaponItem>("UIWeaponItem")
      .Field("bgImage", &UIWeaponItem::bgImage)
      .Field("weaponImage", &UIWeaponItem::weaponImage)
      .Field("lockedBGSprite", &UIWeaponItem::lockedBGSprite)
      .Field("switchImage", &UIWeaponItem::switchImage)
      .Field("ad", &UIWeaponItem::ad)
      .Field("equipped", &UIWeaponItem::equipped)
      .Field("buy", &UIWeaponItem::buy)
      .Field("buyCoinText", &UIWeaponItem::buyCoinText)
      .Field("stars", &UIWeaponItem::stars)
      .Field("redBackgroundImage", &UIWeaponItem::redBackgroundImage)
      .Field("blueBackgroundImage", &UIWeaponItem::blueBackgroundImage)
      .Field("purpleBackgroundImage", &UIWeaponItem::purpleBackgroundImage)
      .Field("orangeBackgroundImage", &UIWeaponItem::orangeBackgroundImage)
      .Field("greenBackgroundImage", &UIWeaponItem::greenBackgroundImage)
      .Field("index", &UIWeaponItem::index)
      .Method("OnSelect", &UIWeaponItem::OnSelect)
      .Method("UpdateUI", &UIWeaponItem::UpdateUI);
  // The spelling "Butonn" in two of these names is what the registry knows. Change it together
  // with the members and with any content that uses it, not in one place alone. The four methods
  // are the calls that can be made on the list by name.
  r.Component<UIWeaponList>("UIWeaponList")
      .Field("weaponListContainer", &UIWeaponList::weaponListContainer)
      .Field("weaponListItemPrefab", &UIWeaponList::weaponListItemPrefab)
      .Field("currentWeaponItems", &UIWeaponList::currentWeaponItems)
      .Field("equipItButonn", &UIWeaponList::equipItButonn)
      .Field("cancelButonn", &UIWeaponList::cancelButonn)
      .Field("weaponImage", &UIWeaponList::weaponImage)
      .Field("weaponNameText", &UIWeaponList::weaponNameText)
      .Field("bulletDamageText", &UIWeaponList::bulletDamageText)
      .Field("fireIntervalText", &UIWeaponList::fireIntervalText)
      .Field("rightInfo", &UIWeaponList::rightInfo)
      .Field("leftInfo", &UIWeaponList::leftInfo)
      .Field("selectedWeaponStars", &UIWeaponList::selectedWeaponStars)
      .Method("Reload", &UIWeaponList::Reload)
      .Method("OnEquipIt", &UIWeaponList::OnEquipIt)
      .Method("OnCancel", &UIWeaponList::OnCancel)
      .Method("OnClose", &UIWeaponList::OnClose);
  // Repeats the five background names of UIWeaponItem, but the entries are independent because
  // fields are entered for each type separately. The three "add" sprites follow the same pattern
  // as the backgrounds: one named field for each picture, so another kind of card picture means
  // another member and another line.
  r.Component<UICardItem>("UICardItem")
      .Field("backgroundImage", &UICardItem::backgroundImage)
      .Field("title", &UICardItem::title)
      .Field("subTitle", &UICardItem::subTitle)
      .Field("itemImage", &UICardItem::itemImage)
      .Field("adButton", &UICardItem::adButton)
      .Field("content", &UICardItem::content)
      .Field("buttonText", &UICardItem::buttonText)
      .Field("ownedObject", &UICardItem::ownedObject)
      .Field("weaponStars", &UICardItem::weaponStars)
      .Field("redBackgroundImage", &UICardItem::redBackgroundImage)
      .Field("blueBackgroundImage", &UICardItem::blueBackgroundImage)
      .Field("purpleBackgroundImage", &UICardItem::purpleBackgroundImage)
      .Field("orangeBackgroundImage", &UICardItem::orangeBackgroundImage)
      .Field("greenBackgroundImage", &UICardItem::greenBackgroundImage)
      .Field("selectedBackgroundImage", &UICardItem::selectedBackgroundImage)
      .Field("addHPSprite", &UICardItem::addHPSprite)
      .Field("addCoinSprite", &UICardItem::addCoinSprite)
      .Field("addShieldSprite", &UICardItem::addShieldSprite)
      .Method("OnSelectItem", &UICardItem::OnSelectItem)
      .Method("SetAdDisabled", &UICardItem::SetAdDisabled);
  // OnContinueEvent and OnContinue are different things despite their names: the first is entered
  // as a field, which content fills in, and the second as a method, which can be called by name.
  // Swapping Field and Method here would not describe the members correctly.
  r.Component<UISelectItem>("UISelectItem")
      .Field("cardItem", &UISelectItem::cardItem)
      .Field("items", &UISelectItem::items)
      .Field("continueButton", &UISelectItem::continueButton)
      .Field("rollButton", &UISelectItem::rollButton)
      .Field("OnContinueEvent", &UISelectItem::OnContinueEvent)
      .Field("hintDelay", &UISelectItem::hintDelay)
      .Field("hintStep", &UISelectItem::hintStep)
      .Method("OnRoll", &UISelectItem::OnRoll)
      .Method("OnContinue", &UISelectItem::OnContinue);
  // Has no methods here, so a bar is shown and updated from code; content supplies its parts and
  // the value of showTime.
  r.Component<UIHealthBar>("UIHealthBar")
      .Field("marker", &UIHealthBar::marker)
      .Field("sliderWhite", &UIHealthBar::sliderWhite)
      .Field("showTime", &UIHealthBar::showTime);
  // Holds the prefab, while the settings of a single bar are entered on UIHealthBar above.
  r.Component<UIHealthBarArea>("UIHealthBarArea").Field("healthBarPrefab", &UIHealthBarArea::healthBarPrefab);
  // UIPage also has a method entered as "In". The two do not clash, because a method name belongs
  // to the component type it is entered under.
  r.Component<UIHitMarker>("UIHitMarker")
      .Field("tl", &UIHitMarker::tl)
      .Field("tr", &UIHitMarker::tr)
      .Field("bl", &UIHitMarker::bl)
      .Field("br", &UIHitMarker::br)
      .Method("In", &UIHitMarker::In);
  // minInterval is set on the area and not on the single marker, so one value serves the whole
  // area.
  r.Component<UIHitMarkerArea>("UIHitMarkerArea")
      .Field("hitHintPrefab", &UIHitMarkerArea::hitHintPrefab)
      .Field("minInterval", &UIHitMarkerArea::minInterval);
  // The name is dotted because UIPopTip has a nested StepInfo too; the bare name would be
  // ambiguous between the two. This one has ease and time, the other has stayTime instead.
  r.Struct<UIHudItem::StepInfo>("UIHudItem.StepInfo")
      .Field("alpha", &UIHudItem::StepInfo::alpha)
      .Field("scale", &UIHudItem::StepInfo::scale)
      .Field("offset", &UIHudItem::StepInfo::offset)
      .Field("ease", &UIHudItem::StepInfo::ease)
      .Field("time", &UIHudItem::StepInfo::time);
  // stepInfos is made of the struct entered just above. A member added to a step has to be entered
  // there, not here, before content can set it.
  r.Component<UIHudItem>("UIHudItem")
      .Field("text", &UIHudItem::text)
      .Field("audio", &UIHudItem::audio)
      .Field("stepInfos", &UIHudItem::stepInfos);
  // Content refers to the value by this text and not by its number, so enumerators can be
  // reordered freely. A new enumerator needs its own pair in this list before it has a name.
  r.Enum<UIHudArea::Type>("UIHudArea.Type", {{"AddPoint", UIHudArea::Type::AddPoint}});
  // Ties one value of the enum above to a prefab. A new type therefore takes two steps: a name in
  // the enum list, then an entry in the area's prefabInfos.
  r.Struct<UIHudArea::PrefabInfo>("UIHudArea.PrefabInfo")
      .Field("type", &UIHudArea::PrefabInfo::type)
      .Field("prefab", &UIHudArea::PrefabInfo::prefab);
  // The list of type and prefab pairs is the only thing entered for the area, so a new kind of hud
  // item is mostly a matter of data.
  r.Component<UIHudArea>("UIHudArea").Field("prefabInfos", &UIHudArea::prefabInfos);
  // The count itself is not a field: it arrives through SetCount, so the component's own code runs
  // on each change made by name.
  r.Component<UIEnemyCounter>("UIEnemyCounter")
      .Field("fillRed", &UIEnemyCounter::fillRed)
      .Field("text", &UIEnemyCounter::text)
      .Method("SetCount", &UIEnemyCounter::SetCount);
  // Same arrangement as the enemy counter: the parts are fields and the number goes in through
  // SetCount. The two methods share a name but are entered for each type on its own.
  r.Component<UILifeCounter>("UILifeCounter")
      .Field("text", &UILifeCounter::text)
      .Field("icon", &UILifeCounter::icon)
      .Method("SetCount", &UILifeCounter::SetCount);
  // The limit is data, the progress is a call: maxAmount can be set as a field, while the current
  // amount goes in through SetCurAmount.
  r.Component<UIMissionTarget>("UIMissionTarget")
      .Field("text", &UIMissionTarget::text)
      .Field("mission", &UIMissionTarget::mission)
      .Field("maxAmount", &UIMissionTarget::maxAmount)
      .Method("SetCurAmount", &UIMissionTarget::SetCurAmount);
  // Data only, with no method to call by name. The level is set on each area separately, beside
  // the image and text it goes with.
  r.Component<UIMapArea>("UIMapArea")
      .Field("level", &UIMapArea::level)
      .Field("areaImage", &UIMapArea::areaImage)
      .Field("areaText", &UIMapArea::areaText);
  // The two tweens are assigned from content, and Show is the one call entered for the circle.
  r.Component<UIClickCircle>("UIClickCircle")
      .Field("tweenAlpha", &UIClickCircle::tweenAlpha)
      .Field("tweenScale", &UIClickCircle::tweenScale)
      .Method("Show", &UIClickCircle::Show);
  // hapticType also appears among the button entries, but this is a field of its own, and changing
  // one leaves the other as it was.
  r.Component<UIClickCircleArea>("UIClickCircleArea")
      .Field("clickCircle", &UIClickCircleArea::clickCircle)
      .Field("hapticType", &UIClickCircleArea::hapticType);
  // A single text to assign; the amount shown in it is not reachable by name.
  r.Component<UICoin>("UICoin").Field("coinText", &UICoin::coinText);
  // As with UISwitch, the leading underscore is part of the registered name "_buffData" and must
  // stay the same in content.
  r.Component<UIBuffItem>("UIBuffItem")
      .Field("buffImage", &UIBuffItem::buffImage)
      .Field("_buffData", &UIBuffItem::_buffData);
  // Not interchangeable with UIHudItem.StepInfo: it shares alpha, scale and offset, but has
  // stayTime where the other has ease and time. Steps written for one do not fit the other.
  r.Struct<UIPopTip::StepInfo>("UIPopTip.StepInfo")
      .Field("alpha", &UIPopTip::StepInfo::alpha)
      .Field("scale", &UIPopTip::StepInfo::scale)
      .Field("offset", &UIPopTip::StepInfo::offset)
      .Field("stayTime", &UIPopTip::StepInfo::stayTime);
  // The steps and timings sit on the container, not on the single tip, so they are set once for
  // the whole component. AddPureText and Clear are the two calls that can be made by name.
  r.Component<UIPopTip>("UIPopTip")
      .Field("addTime", &UIPopTip::addTime)
      .Field("timeStep", &UIPopTip::timeStep)
      .Field("stepInfos", &UIPopTip::stepInfos)
      .Field("popTipItemPrefab", &UIPopTip::popTipItemPrefab)
      .Method("AddPureText", &UIPopTip::AddPureText)
      .Method("Clear", &UIPopTip::Clear);
  // What one tip needs for itself: its text and its sound. The way it moves is described by the
  // steps on UIPopTip.
  r.Component<UIPopTipItem>("UIPopTipItem").Field("text", &UIPopTipItem::text).Field("audioIn", &UIPopTipItem::audioIn);
  // Both pictures are assigned up front, and SetIsPass is the entry for switching state by name,
  // so content does not need to swap the sprite itself.
  r.Component<UILevelItem>("UILevelItem")
      .Field("image", &UILevelItem::image)
      .Field("noPassSprite", &UILevelItem::noPassSprite)
      .Field("passSprite", &UILevelItem::passSprite)
      .Method("SetIsPass", &UILevelItem::SetIsPass);
  // No methods are entered, so the row of levels is filled from code, and content supplies only
  // the pieces to build it from.
  r.Component<UIHomeLevel>("UIHomeLevel")
      .Field("normalItem", &UIHomeLevel::normalItem)
      .Field("rewardItem", &UIHomeLevel::rewardItem)
      .Field("itemsTransform", &UIHomeLevel::itemsTransform)
      .Field("levelsObject", &UIHomeLevel::levelsObject)
      .Field("bossImageObject", &UIHomeLevel::bossImageObject)
      .Field("endlessInfo", &UIHomeLevel::endlessInfo);
  // Two separate texts, so the name and the number can be placed and styled independently.
  r.Component<UILevelInfo>("UILevelInfo")
      .Field("textName", &UILevelInfo::textName)
      .Field("textNum", &UILevelInfo::textNum);
  // The reset takes two steps: OnAskResetProgress opens the question, and only
  // OnConfirmResetProgress goes on to clear the progress, so a button bound straight to the second
  // would skip the question. Seven of the methods, from OnShowPrivacy to OnShowQuillDebugger, are
  // also entered on UIGame under the same names, so a binding must name the right component.
  r.Component<UIPlayerOptions>("UIPlayerOptions")
      .Field("musicSlider", &UIPlayerOptions::musicSlider)
      .Field("effectsSlider", &UIPlayerOptions::effectsSlider)
      .Field("languageDropdown", &UIPlayerOptions::languageDropdown)
      .Field("reducedMotionSwitch", &UIPlayerOptions::reducedMotionSwitch)
      .Field("largeTextSwitch", &UIPlayerOptions::largeTextSwitch)
      .Field("resetConfirmObject", &UIPlayerOptions::resetConfirmObject)
      .Field("developerObject", &UIPlayerOptions::developerObject)
      .Method("OnAskResetProgress", &UIPlayerOptions::OnAskResetProgress)
      .Method("OnConfirmResetProgress", &UIPlayerOptions::OnConfirmResetProgress)
      .Method("OnCancelResetProgress", &UIPlayerOptions::OnCancelResetProgress)
      .Method("OnShowPrivacy", &UIPlayerOptions::OnShowPrivacy)
      .Method("OnShowSocialMedia", &UIPlayerOptions::OnShowSocialMedia)
      .Method("OnSelectBonusboss", &UIPlayerOptions::OnSelectBonusboss)
      .Method("OnSelectBloodType", &UIPlayerOptions::OnSelectBloodType)
      .Method("OnSelectLevel", &UIPlayerOptions::OnSelectLevel)
      .Method("OnUnlockAllWeapon", &UIPlayerOptions::OnUnlockAllWeapon)
      .Method("OnShowQuillDebugger", &UIPlayerOptions::OnShowQuillDebugger);
  // The key is the only entry; the wording comes from the localisation, so content should put a
  // key here and not a finished sentence.
  r.Component<UILocalizedText>("UILocalizedText").Field("key", &UILocalizedText::key);
  // An asset and not a component, so it is data of its own and not part of a game object. The
  // check is chained after the field because it judges the list that the field fills.
  r.Asset<SocialLinks>("SocialLinks")
      .Field("urls", &SocialLinks::urls)
      .Check([](SocialLinks& l, const engine::content::Value& v) {
        // The count is fixed at five, so a list that is too short and one that is too long are
        // both reported, against "urls" as a whole.
        if (l.urls.size() != 5) v.Get("urls").Fail("five web addresses");
        for (size_t i = 0; i < l.urls.size(); ++i)
          if (l.urls[i].rfind("https://", 0) != 0 && l.urls[i].rfind("http://", 0) != 0)
            v.Get("urls")[i].Fail("an http:// or https:// address");
      });
  // The largest entry, grouped by the part of the game each member serves. The buttons' calls come
  // last, and a handler that is missing there cannot be bound by name even though the class has
  // it. OnShowOptions is among them because opening the settings page takes two things: the page's
  // In and this call, which prepares its contents.
  r.Component<UIGame>("UIGame")
      // Pages.
      .Field("pageMenu", &UIGame::pageMenu)
      .Field("pageOptions", &UIGame::pageOptions)
      .Field("pageGame", &UIGame::pageGame)
      .Field("pagePause", &UIGame::pagePause)
      .Field("pageFailed", &UIGame::pageFailed)
      .Field("pageSucceeded", &UIGame::pageSucceeded)
      .Field("pageAdFailed", &UIGame::pageAdFailed)
      .Field("pageSelectItem", &UIGame::pageSelectItem)
      .Field("storePage", &UIGame::storePage)
      .Field("piecePage", &UIGame::piecePage)
      .Field("nextLevelPage", &UIGame::nextLevelPage)
      .Field("nextLevelMapPage", &UIGame::nextLevelMapPage)
      .Field("normalTitle", &UIGame::normalTitle)
      .Field("bossRewardTitle", &UIGame::bossRewardTitle)
      .Field("bossRewardPage", &UIGame::bossRewardPage)
      .Field("tryWeaponPage", &UIGame::tryWeaponPage)
      .Field("areaWeaponList", &UIGame::areaWeaponList)
      // Battle widgets.
      .Field("popTipGeneral", &UIGame::popTipGeneral)
      .Field("areaHealthBar", &UIGame::areaHealthBar)
      .Field("areaHitMarker", &UIGame::areaHitMarker)
      .Field("damageMarker", &UIGame::damageMarker)
      .Field("levelInfo", &UIGame::levelInfo)
      .Field("playerHP", &UIGame::playerHP)
      .Field("enemyCounterInfantry", &UIGame::enemyCounterInfantry)
      .Field("enemyCounterVehicle", &UIGame::enemyCounterVehicle)
      .Field("weaponInfos", &UIGame::weaponInfos)
      .Field("currentLevelText", &UIGame::currentLevelText)
      .Field("currentStageText", &UIGame::currentStageText)
      .Field("soundSwitch", &UIGame::soundSwitch)
      .Field("hapticSwitch", &UIGame::hapticSwitch)
      .Field("greenScreenSwitch", &UIGame::greenScreenSwitch)
      .Field("gdprObject", &UIGame::gdprObject)
      .Field("tryAreaNameText", &UIGame::tryAreaNameText)
      .Field("tryWeaponNameText", &UIGame::tryWeaponNameText)
      .Field("tryWeaponImage", &UIGame::tryWeaponImage)
      .Field("tryWeaponStars", &UIGame::tryWeaponStars)
      .Field("guideObject", &UIGame::guideObject)
      .Field("timeText", &UIGame::timeText)
      .Field("timeShadowText", &UIGame::timeShadowText)
      .Field("shieldCountText", &UIGame::shieldCountText)
      .Field("buffsContainer", &UIGame::buffsContainer)
      .Field("buffPrefab", &UIGame::buffPrefab)
      // Result flow.
      .Field("succeededLevelTitle", &UIGame::succeededLevelTitle)
      .Field("coinText", &UIGame::coinText)
      .Field("pieceText", &UIGame::pieceText)
      .Field("failedLevelTitle", &UIGame::failedLevelTitle)
      .Field("coinX3AdButton", &UIGame::coinX3AdButton)
      .Field("pieceAdButton", &UIGame::pieceAdButton)
      .Field("pieceWeaponImage", &UIGame::pieceWeaponImage)
      .Field("pieceWeaponFillImage", &UIGame::pieceWeaponFillImage)
      .Field("successStoreTransform", &UIGame::successStoreTransform)
      .Field("cardItemPrefab", &UIGame::cardItemPrefab)
      .Field("rewardCardItemPrefab", &UIGame::rewardCardItemPrefab)
      // Settings.
      .Field("serverBonusText", &UIGame::serverBonusText)
      .Field("bonusBossObject", &UIGame::bonusBossObject)
      .Field("quillDebuggerButtonObject", &UIGame::quillDebuggerButtonObject)
      .Field("unlockAllWeaponButton", &UIGame::unlockAllWeaponButton)
      .Field("bonusBossDropdown", &UIGame::bonusBossDropdown)
      .Field("bloodDropdown", &UIGame::bloodDropdown)
      .Field("levelDropdown", &UIGame::levelDropdown)
      .Field("nextStageDelay", &UIGame::nextStageDelay)
      .Field("bossStageDelay", &UIGame::bossStageDelay)
      // What buttons call.
      .Method("SetIsFiring", &UIGame::SetIsFiring)
      .Method("SetCurWeaponIndex", &UIGame::SetCurWeaponIndex)
      .Method("SetIsGamePaused", &UIGame::SetIsGamePaused)
      .Method("OnStart", &UIGame::OnStart)
      .Method("OnNextLevel", &UIGame::OnNextLevel)
      .Method("OnRestartLevel", &UIGame::OnRestartLevel)
      .Method("OnTryWeapon", &UIGame::OnTryWeapon)
      .Method("OnSkipTryWeapon", &UIGame::OnSkipTryWeapon)
      .Method("OnHideGuide", &UIGame::OnHideGuide)
      .Method("OnGameQuit", &UIGame::OnGameQuit)
      .Method("OnBackHome", &UIGame::OnBackHome)
      .Method("OnHideWeaponList", &UIGame::OnHideWeaponList)
      .Method("OnShowWeapons", &UIGame::OnShowWeapons)
      .Method("OnPause", &UIGame::OnPause)
      .Method("OnResume", &UIGame::OnResume)
      .Method("OnBossRewardContinue", &UIGame::OnBossRewardContinue)
      .Method("OnCoinX3Ad", &UIGame::OnCoinX3Ad)
      .Method("OnExitTheStore", &UIGame::OnExitTheStore)
      .Method("OnPieceAd", &UIGame::OnPieceAd)
      .Method("OnShowNextLevelLoading", &UIGame::OnShowNextLevelLoading)
      .Method("OnKeepPlayingAd", &UIGame::OnKeepPlayingAd)
      .Method("OnApplyLoseProgress", &UIGame::OnApplyLoseProgress)
      .Method("OnShowOptions", &UIGame::OnShowOptions)
      .Method("OnShowPrivacy", &UIGame::OnShowPrivacy)
      .Method("OnShowSocialMedia", &UIGame::OnShowSocialMedia)
      .Method("OnSelectBonusboss", &UIGame::OnSelectBonusboss)
      .Method("OnSelectBloodType", &UIGame::OnSelectBloodType)
      .Method("OnSelectLevel", &UIGame::OnSelectLevel)
      .Method("OnUnlockAllWeapon", &UIGame::OnUnlockAllWeapon)
      .Method("OnShowQuillDebugger", &UIGame::OnShowQuillDebugger);
}

}  // namespace patroller
