#pragma once
// Content on disk:
//   content/data/**.json       data assets: {"type": "WeaponData", "name": "Cannon", ...fields}
//                              or {"assets": [ {...}, {...} ]}
//   content/templates/<name>.json   an object template (see Object description below)
//   content/scenes/<name>.json      {"objects": [ object descriptions ]}
//   content/settings/layers.json    {"layers": ["Default", ...]} (index = layer) or {"layers": {"Name": 8}}
//
// Object description:
//   {"name": "...", "layer": "Enemy" | 9, "tag": "...", "active": true,
//    "position": [x,y,z], "rotation": [x,y,z] (Euler degrees) | [x,y,z,w], "scale": [x,y,z] | s,
//    "components": [ {"type": "Rigidbody", "mass": 2, "enabled": true, ...fields} ],
//    "children": [ object descriptions ] }
//   A child may instead be an instance of another template:
//   {"template": "PF Soldier", "name": "Enemy 1", "position": [...], ...,
//    "overrides": {"Enemy": {fields}, "Body/Gun:EnemyWeapon": {fields}},
//    "components": [ extra components ], "children": [ extra children ]}
//
// References to objects inside the same file are path strings: "." the object that holds the
// field, "./a/b" below it, "a/b" from the file's root object (a template) or the scene's
// roots (a scene), "/a/b" always from the scene's or template's top.
//
// Interface objects are objects like any other, with a "RectTransform" component (y up, canvas
// units of the 1080x1920 reference) and widgets; the root of a tree holds a "Canvas":
//   {"name": "HUD", "components": [{"type": "RectTransform"}, {"type": "Canvas", "sortOrder": 1,
//      "matchWidthOrHeight": 0.5}],
//    "children": [{"name": "Pause", "components": [
//      {"type": "RectTransform", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
//       "anchoredPosition": [-20, -20], "sizeDelta": [120, 120]},
//      {"type": "Image", "color": "#ffffff", "imageType": "Sliced"},
//      {"type": "Button", "onClick": [{"target": "/UI/Game", "component": "UIGame", "method": "Pause"}]}]}]}
// Pointer events bind the same way through a "PointerEvents" component ("onDown", "onUp",
// "onClick", "onEnter", "onExit", "onDrag"). A negative size between joined anchors, a fitter
// on an axis that the parent's layout group sizes (a layout cycle) and an unknown field are
// content errors.
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/content/registry.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_manager.h"

namespace engine::content {

// Where a read is happening: the file, the object that holds the field, the scope for paths.
class LoadContext {
 public:
  std::string file;
  GameObject* owner = nullptr;
  GameObject* fileRoot = nullptr;  // a template's root
  std::vector<GameObject*>* sceneRoots = nullptr;  // a scene's roots
  std::vector<std::function<void()>> pending;  // reference resolutions after the tree exists
  int depth = 0;  // objects being built, one inside the other
};

// A template, scene, sound or texture name that is safe to join to a content folder: not
// empty, no path separator, no "..", no control characters.
bool IsPlainName(std::string_view name);

class ContentSystem final : public System {
 public:
  explicit ContentSystem(std::string root, Registry& registry = Registry::Global());
  ~ContentSystem() override;
  static ContentSystem& Get();  // of the current runtime; throws when not installed

  // Bounds on what content can make the loader do, each a content error when passed.
  static constexpr int kMaxJsonDepth = 256;  // nesting of arrays and objects in a file
  static constexpr int kMaxObjectDepth = 64;  // objects inside objects in one file
  static constexpr int kMaxTemplateChain = 16;  // templates whose objects use templates

  const std::string& root() const { return root_; }
  Registry& registry() { return registry_; }

  // The prototype of a template (loaded on first use); null when no such file.
  GameObject* LoadTemplate(const std::string& name);
  bool TemplateExists(const std::string& name) const;
  Asset* LoadAsset(const std::string& name, std::type_index type);
  // Every data asset of a type (loading them).
  std::vector<Asset*> AssetsOfType(std::type_index type);
  void LoadScene(const std::string& name);
  bool SceneExists(const std::string& name) const;
  // The templates a scene names, directly or through the templates it names, in the order
  // found, then those the template source adds (and what they name): what a load reads ahead.
  std::vector<std::string> TemplatesUsedBy(const std::string& sceneName) const;
  // Templates a scene's play will make that its file cannot name, such as what the player's
  // weapons fire. Loaded with the scene, a first shot does not read a file mid-battle.
  using TemplateSource = std::function<std::vector<std::string>(const std::string& sceneName)>;
  void SetTemplateSource(TemplateSource source) { templateSource_ = std::move(source); }
  bool IsTemplateLoaded(const std::string& name) const;
  // The named templates and those they name, in the order found.
  std::vector<std::string> TemplatesReachedFrom(const std::vector<std::string>& names) const;
  // Loads those; names loaded so before cost a lookup each, not a look at their files.
  void LoadTemplatesReachedFrom(const std::vector<std::string>& names);
  // Finds every data asset file (once; later calls do nothing).
  void IndexAssets();
  // Parses a scene's file ahead of its load, which takes the document when the file has not
  // changed since. A file that does not parse is left to the load to report.
  void ReadSceneAhead(const std::string& name);
  // Reads every asset, template and scene once, and resolves every template name that
  // fields hold, so that bad content fails early. A missing or empty folder fails too.
  void CheckAll();
  // A template named by a field (loaded lazily in play); CheckAll resolves each one.
  void NoteTemplateName(const std::string& name, const Value& where);

  void OnShutdown() override;

  // Object building, exposed for tests and tools.
  GameObject* BuildObject(const Value& desc, Transform* parent, LoadContext& ctx);
  void ReadComponentFields(Component& c, const TypeInfo& info, const Value& desc, LoadContext& ctx, bool isAdd);

  LoadContext* current = nullptr;  // the read in progress

 private:
  struct AssetEntry {
    std::string file, type, name;
    std::shared_ptr<void> json;  // parsed document
    const void* node = nullptr;  // this asset's object inside it
    std::string path;
    std::unique_ptr<Asset> asset;
    bool loading = false;
  };
  void LoadLayers();
  void BuildScene(const std::string& name, bool awaken);
  std::shared_ptr<void> ParseFile(const std::string& path, bool mustExist) const;
  void ApplyOverrides(GameObject& instance, const Value& overrides, LoadContext& ctx);
  // Header (layer, pose, active...), components and children of an object description.
  void FillObject(GameObject& g, const Value& desc, LoadContext& ctx, bool header);

  std::string root_;
  Registry& registry_;
  bool indexed_ = false;
  std::multimap<std::string, AssetEntry> assets_;
  std::unique_ptr<Scene> prototypes_;
  std::map<std::string, Ref<GameObject>> templates_;
  TemplateSource templateSource_;
  std::set<std::string, std::less<>> reachedFrom_;  // names LoadTemplatesReachedFrom has walked
  std::vector<std::string> loadingTemplates_;
  struct TemplateName {
    std::string name, file, path;
  };
  bool checking_ = false;
  std::vector<TemplateName> templateNames_;
  // Every string of a content file, as the read-ahead last saw it: each background load
  // would otherwise parse every template the scene names again, in one frame.
  struct FileStrings {
    long long stamp = 0;
    uintmax_t size = 0;
    std::vector<std::string> strings;
  };
  mutable std::map<std::string, FileStrings> fileStrings_;
  struct SceneAhead {
    std::string path;
    long long stamp = 0;
    uintmax_t size = 0;
    std::shared_ptr<void> doc;
  } sceneAhead_;
  const std::vector<std::string>* StringsOf(const std::string& path) const;
  std::vector<std::string> ReachedFrom(const std::string* sceneName, const std::vector<std::string>& names) const;
};

// What a background load of the scene reads ahead, a step at a time: the data assets' index and
// the scene's own file, then each template the scene reaches.
std::vector<SceneManager::Step> ReadAheadSteps(ContentSystem& content, const std::string& scene);
// Installs the content system for `root` (the content folder), the scene loader and the
// reference remapping used by Instantiate.
ContentSystem& InstallContent(Runtime& rt, const std::string& root, Registry& registry = Registry::Global());
// The content folder to use when none is given: ./content, else the source tree's.
std::string DefaultContentRoot();

}  // namespace engine::content
