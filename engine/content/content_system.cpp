/*
 * Turns the JSON files under a content root into layers, data assets, templates and scenes. A
 * parsed document is walked through Value objects that share a LoadContext, which carries the file
 * name, the object being filled and a list of pending work. BuildObject and FillObject create the
 * object tree, while object references and event bindings are queued and run once the file's whole
 * tree exists. Templates are built in a separate prototype scene, cached by name and instantiated
 * where a description names them; assets are indexed first and read on request. The system must be
 * installed in the current Runtime before content is read, since the readers reach the registry
 * through ContentSystem::Get.
 */
#include "engine/content/content_system.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "engine/content/json_strings.h"
#include "engine/core/layers.h"
#include "engine/core/log.h"
#include "engine/core/scene_manager.h"

namespace engine::content {

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {
// Paths starting at the owner are handled first; after that the file kind decides. Inside a
// template fileRoot is set and a relative path starts below that root, while an absolute one must
// begin with the root's own name. In a scene the first segment has to name one of the root
// objects, with or without the leading slash. Null means that nothing was found, and the caller
// reports it.
GameObject* ResolvePath(const std::string& path, GameObject* owner, GameObject* fileRoot,
                        std::vector<GameObject*>* sceneRoots) {
  if (path == ".") return owner;
  if (path.rfind("./", 0) == 0) {
    if (!owner) return nullptr;
    Transform* t = owner->transform().Find(path.substr(2));
    return t ? &t->gameObject() : nullptr;
  }
  std::string p = path;
  bool absolute = !p.empty() && p[0] == '/';
  if (absolute) p = p.substr(1);
  if (fileRoot) {
    if (absolute) {
      // With no slash left, find gives npos and substr takes the whole text, so "/Gunship" yields
      // "Gunship" and matches the root itself. For "/Gunship/Muzzle L" the first segment has 7
      // characters, and the search goes on from position 8 with "Muzzle L".
      std::string first = p.substr(0, p.find('/'));
      if (first != fileRoot->name) return nullptr;
      if (first.size() == p.size()) return fileRoot;
      p = p.substr(first.size() + 1);
    }
    Transform* t = fileRoot->transform().Find(p);
    return t ? &t->gameObject() : nullptr;
  }
  if (sceneRoots) {
    std::string first = p.substr(0, p.find('/'));
    for (GameObject* r : *sceneRoots) {
      if (r->name != first) continue;
      if (first.size() == p.size()) return r;
      Transform* t = r->transform().Find(p.substr(first.size() + 1));
      // Root names need not be unique: when this root has no such child, the loop goes on to the
      // next root of the same name.
      if (t) return &t->gameObject();
    }
  }
  return nullptr;
}

const char* const kPlainNameRule = " (a plain name: no \"/\", \"\\\", \"..\" or control characters)";

// BuildObject and LoadTemplate both check a description against this list, so a misspelled key is
// an error instead of being ignored. A new object key has to be added here as well as in the code
// that reads it.
const char* const kObjectKeys[] = {"name",  "layer",      "tag",      "active",   "position", "rotation",
                                   "scale", "components", "children", "template", "overrides"};
}  // namespace

namespace {
// `where` is the value to blame when the path leads nowhere.
void ResolveLater(const std::string& path, const Value& where, std::function<void(GameObject*)> assign) {
  // The lambda below captures by value, and capturing this reference copies the Value it refers
  // to. The path and the callback are copied too, so the caller's temporaries may be gone by the
  // time the entry runs.
  const Value& v = where;
  LoadContext& ctx = v.Context();
  // Owner and file root are taken now, because ctx.owner changes with each component that is read.
  // The scene roots are taken as a pointer to the vector, which is still being filled and is
  // complete when the pending list runs.
  GameObject* owner = ctx.owner;
  GameObject* fileRoot = ctx.fileRoot;
  std::vector<GameObject*>* roots = ctx.sceneRoots;
  ctx.pending.push_back([=] {
    GameObject* g = ResolvePath(path, owner, fileRoot, roots);
    if (!g) v.Fail("an object at the path \"" + path + "\" in the same file");
    assign(g);
  });
}
}  // namespace

void ReadObjectRef(const Value& v, std::function<void(GameObject*)> assign, const char*) {
  ResolveLater(v.AsString(), v, std::move(assign));
}

// Each binding is checked against the registry at once, so a wrong component or method name is
// reported at its place in the file. The target object may not exist yet, so finding the component
// and setting the call are left to a pending step.
void Read(Event& out, const Value& v) {
  if (!v.IsArray()) v.Fail("a list of bindings {\"target\", \"component\", \"method\"}");
  out.bindings.clear();
  // Sized once before the loop: the pending steps keep pointers to the elements, and growing the
  // vector later would move them. For the same reason the event must stay where it is, with its
  // list unchanged, until the pending list has run.
  out.bindings.resize(v.Size());
  Registry& reg = ContentSystem::Get().registry();
  for (size_t i = 0; i < v.Size(); ++i) {
    Value b = v[i];
    Event::Binding& bind = out.bindings[i];
    // Without a target the binding refers to the object whose component is being read, as "."
    // resolves to the context's owner.
    bind.target = b.Has("target") ? b.Get("target").AsString() : ".";
    bind.component = b.Get("component").AsString();
    bind.method = b.Get("method").AsString();
    const TypeInfo* t = reg.Find(bind.component);
    if (!t || t->kind != TypeInfo::Kind::Component) b.Get("component").Fail("a registered component type");
    const MethodInfo* m = t->FindMethod(bind.method);
    if (!m) b.Get("method").Fail("a method of " + t->name);
    std::function<void(void*)> invoke;
    if (b.Has("argument")) {
      if (!m->bindArgument) b.Get("argument").Fail("no argument: " + t->name + "." + bind.method + " takes none");
      // The argument is converted here, during the load, and bound into the callable, so a bad
      // argument fails with its place in the file and not when the event fires.
      invoke = m->bindArgument(b.Get("argument"));
    } else {
      if (!m->call) b.Get("method").Fail("an \"argument\" for " + t->name + "." + bind.method);
      invoke = m->call;
    }
    Event::Binding* slot = &bind;
    ResolveLater(bind.target, b.Has("target") ? b.Get("target") : b, [slot, t, invoke, b, &reg](GameObject* g) {
      // The first component whose registered type is exactly the named one is taken; a component
      // of a derived type has another TypeInfo and does not match.
      for (auto& c : g->components()) {
        const TypeInfo* ct = reg.Find(std::type_index(TypeOf(*c)));
        if (ct == t) {
          slot->instance = c.get();
          auto self = t->self;
          slot->call = [self, invoke](Component& comp) { invoke(self(&comp)); };
          return;
        }
      }
      b.Fail("a " + t->name + " component on the target object");
    });
  }
}

namespace {
// Shared by the number and flag functions: the member pointer picks which of a method's callables
// must be present, callFloat or callBool. Null leaves the binding list empty, and otherwise there
// is exactly one binding, completed by a pending step as for events.
template <class R>
void ReadBound(BoundFunction<R>& out, const Value& v, std::function<R(void*)> MethodInfo::*kind, const char* what) {
  out.bindings.clear();
  if (v.IsNull()) return;
  if (!v.IsObject()) v.Fail("a binding {\"target\", \"component\", \"method\"} or null");
  Registry& reg = ContentSystem::Get().registry();
  auto& bind = out.bindings.emplace_back();
  bind.target = v.Has("target") ? v.Get("target").AsString() : ".";
  bind.component = v.Get("component").AsString();
  bind.method = v.Get("method").AsString();
  const TypeInfo* t = reg.Find(bind.component);
  if (!t || t->kind != TypeInfo::Kind::Component) v.Get("component").Fail("a registered component type");
  const MethodInfo* m = t->FindMethod(bind.method);
  if (!m || !(m->*kind)) v.Get("method").Fail("a method of " + t->name + " that takes nothing and returns " + what);
  auto call = m->*kind;
  // This points into the vector's storage, so nothing may be added to the bindings before the
  // pending step has filled in the instance and the call.
  auto* slot = &bind;
  ResolveLater(bind.target, v.Has("target") ? v.Get("target") : v, [slot, t, call, v, &reg](GameObject* g) {
    for (auto& c : g->components()) {
      if (reg.Find(std::type_index(TypeOf(*c))) == t) {
        slot->instance = c.get();
        auto self = t->self;
        slot->call = [self, call](Component& comp) { return call(self(&comp)); };
        return;
      }
    }
    v.Fail("a " + t->name + " component on the target object");
  });
}
}  // namespace

void Read(FloatFunction& out, const Value& v) { ReadBound(out, v, &MethodInfo::callFloat, "a number"); }
void Read(BoolFunction& out, const Value& v) { ReadBound(out, v, &MethodInfo::callBool, "a flag"); }

// Names that pass are joined into file paths, so anything that could lead out of the folder is
// refused: "Gunship" passes, while "", "a/b" and "a..b" do not.
bool IsPlainName(std::string_view name) {
  if (name.empty() || name.find("..") != std::string_view::npos) return false;
  for (char c : name) {
    // Plain char may be signed, and a UTF-8 byte such as 0xC3 would then be negative and count as
    // a control character. As unsigned it is 195 and passes.
    unsigned char u = static_cast<unsigned char>(c);
    if (c == '/' || c == '\\' || u < 0x20 || u == 0x7f) return false;
  }
  return true;
}

// ---- ContentSystem ---------------------------------------------------------------------

static void RemapFields(Component& copy, const RefMap& map);

// Sets the runtime's hook for references in copied components, then reads the layer names, so that
// names are known before any object description asks for a layer.
ContentSystem::ContentSystem(std::string root, Registry& registry)
    : root_(std::move(root)), registry_(registry), prototypes_(std::make_unique<Scene>("Prototypes")) {
  Runtime::remapRefs = &RemapFields;
  LoadLayers();
}

ContentSystem::~ContentSystem() = default;

// The name map is emptied before the prototype scene goes, because its entries refer to objects
// living in that scene.
void ContentSystem::OnShutdown() {
  templates_.clear();
  prototypes_.reset();
  // The assets stay until the system goes, after the scenes: objects torn down with the
  // runtime still read them in their destroy hooks (a firing battle stops its sound).
}

// Looked up through the current runtime on each call, so the result follows whichever runtime is
// current. Having no runtime and having a runtime without this system both end in the same
// exception.
ContentSystem& ContentSystem::Get() {
  Runtime* rt = Runtime::Current();
  ContentSystem* cs = rt ? rt->GetSystem<ContentSystem>() : nullptr;
  if (!cs) throw std::runtime_error("content: no content system is installed");
  return *cs;
}

namespace {
// A file's time and size in one look; false when it is no regular file.
bool Stamp(const std::string& path, long long& stamp, uintmax_t& size) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // Seconds and nanoseconds are joined into one number, so two writes within the same second can
  // still differ: 5 s and 20 ns give 5000000020.
  stamp = static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
  size = static_cast<uintmax_t>(st.st_size);
  return true;
}

// The deepest nesting of arrays and objects a parse of the text could reach (brackets inside
// strings aside), at memory speed.
int BracketDepth(std::string_view text) {
  // Counts without parsing: {"a": [1, [2]]} gives 3. Brackets inside strings are skipped, and a
  // backslash skips the character after it, so an escaped quote does not end the string.
  int depth = 0, deepest = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      deepest = std::max(deepest, ++depth);
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return deepest;
}
}  // namespace

// The document is handed out as shared_ptr<void>, which still destroys it as the json it was made
// as. A file that cannot be opened gives null when mustExist is false; content that cannot be
// parsed throws a ContentError either way.
std::shared_ptr<void> ContentSystem::ParseFile(const std::string& path, bool mustExist) const {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (!mustExist) return nullptr;
    throw ContentError(path, "$", "a readable file");
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text = ss.str();
  struct TooDeep {};
  // Nesting is bounded before anything recurses over the document.
  json::parser_callback_t depthLimit = [](int depth, json::parse_event_t, json&) {
    if (depth > kMaxJsonDepth) throw TooDeep{};
    return true;
  };
  try {
    // The watch costs a fifth of the parse: only texts that could nest that deep get it.
    if (BracketDepth(text) < kMaxJsonDepth) return std::make_shared<json>(json::parse(text));
    return std::make_shared<json>(json::parse(text, depthLimit));
  } catch (const TooDeep&) {
    // The specific handlers have to stand before the one for json::exception, which is the base
    // class of the library's errors and would catch them first.
    throw ContentError(path, "$", "JSON nested at most " + std::to_string(kMaxJsonDepth) + " levels deep");
  } catch (const json::out_of_range&) {
    // The parser's own words for 1e400 ("number overflow") name no place: say what it is.
    throw ContentError(path, "$", "numbers within range (a double reaches about 1.8e308)");
  } catch (const json::parse_error& e) {
    // The parser reports a byte position, which a walk over the text turns into a line and a
    // column. Columns count bytes, so a two-byte UTF-8 letter takes two of them. The second limit
    // guards against a position beyond the end of the text.
    size_t line = 1, col = 1;
    for (size_t i = 0; i < e.byte && i < text.size(); ++i) {
      if (text[i] == '\n') {
        ++line;
        col = 1;
      } else {
        ++col;
      }
    }
    throw ContentError(path, "line " + std::to_string(line) + ", column " + std::to_string(col), "valid JSON");
  } catch (const json::exception& e) {
    throw ContentError(path, "$", std::string("valid JSON (") + e.what() + ")");
  }
}

// The settings file is optional: without it, or with a null layer list, the names in force stay as
// they are. Otherwise the defaults are restored first and the file's names are laid over them.
void ContentSystem::LoadLayers() {
  std::string path = root_ + "/settings/layers.json";
  auto doc = ParseFile(path, false);
  if (!doc) return;
  LoadContext ctx;
  ctx.file = path;
  Value v(doc.get(), "$", &ctx);
  Value layers = v.Get("layers");
  if (layers.IsNull()) return;
  Layers::ResetToDefaults();
  if (layers.IsArray()) {
    if (layers.Size() > 32) layers.Fail("at most 32 layers");
    // In the list form the position is the layer number and null skips one: ["Default", null,
    // "Enemy"] names layers 0 and 2. The object form states the number itself, as in {"Enemy": 2}.
    for (size_t i = 0; i < layers.Size(); ++i)
      if (!layers[i].IsNull()) Layers::SetName(static_cast<int>(i), layers[i].AsString());
  } else if (layers.IsObject()) {
    for (const std::string& k : layers.Keys()) {
      int idx = layers.Get(k).AsInt();
      if (idx < 0 || idx > 31) layers.Get(k).Fail("a layer number from 0 to 31");
      Layers::SetName(idx, k);
    }
  } else {
    layers.Fail("a list of layer names or an object of name: number");
  }
}

// ---- Objects ---------------------------------------------------------------------------

void ContentSystem::ReadComponentFields(Component& c, const TypeInfo& info, const Value& desc, LoadContext& ctx,
                                        bool isAdd) {
  // The owner is what "." and "./" paths in the fields below start from. It is put back at the
  // end, because the context is shared by the whole file.
  GameObject* savedOwner = ctx.owner;
  ctx.owner = &c.gameObject();
  void* self = info.self(&c);
  for (const std::string& k : desc.Keys()) {
    // Only a component entry carries its type among its keys. In overrides the type stands in the
    // outer key, so there "type" is looked up like any other field.
    if (isAdd && k == "type") continue;
    Value fv = desc.Get(k);
    // Enabling belongs to the component itself and not to its registered fields, so it is taken
    // out before the field lookup and works for each component type.
    if (k == "enabled") {
      c.SetEnabled(fv.AsBool());
      continue;
    }
    const FieldInfo* f = info.FindField(k);
    if (!f) fv.Fail("a field of " + info.name);
    f->read(self, fv);
  }
  // Checks run after the last field has been read, so they can compare fields with one another
  // whatever order the file gives them in. They also get the description, which tells what was
  // written there; for an override that is the override alone.
  for (const auto& check : info.checks) check(self, desc);
  ctx.owner = savedOwner;
}

// Touches only what the description mentions. On a template instance a missing key therefore keeps
// the value that came from the template. The name is left to the callers.
static void ApplyObjectHeader(GameObject& g, const Value& desc) {
  if (desc.Has("layer")) {
    Value l = desc.Get("layer");
    int layer = -1;
    if (l.IsNumber()) layer = l.AsInt();
    else layer = Layers::NameToLayer(l.AsString());
    if (layer < 0 || layer > 31) l.Fail("a layer name from content/settings/layers.json or a number 0-31");
    g.SetLayer(layer);
  }
  if (desc.Has("tag")) g.tag = desc.Get("tag").AsString();
  Transform& t = g.transform();
  if (desc.Has("position")) {
    Vec3 p;
    Read(p, desc.Get("position"));
    t.SetLocalPosition(p);
  }
  if (desc.Has("rotation")) {
    Quat q;
    Read(q, desc.Get("rotation"));
    t.SetLocalRotation(q);
  }
  if (desc.Has("scale")) {
    Value s = desc.Get("scale");
    // A single number scales all axes alike: 2 stands for [2, 2, 2].
    if (s.IsNumber()) t.SetLocalScale(Vec3(s.AsFloat()));
    else {
      Vec3 v;
      Read(v, s);
      t.SetLocalScale(v);
    }
  }
  if (desc.Has("active")) g.SetActive(desc.Get("active").AsBool());
}

// Creates one object with everything below it and returns it without waking it. For a template
// instance the order matters: the header and the overrides change what the template brought, and
// then FillObject adds this description's own components and children. An override thus cannot
// reach a component listed beside it.
GameObject* ContentSystem::BuildObject(const Value& desc, Transform* parent, LoadContext& ctx) {
  if (!desc.IsObject()) desc.Fail("an object description");
  if (ctx.depth >= kMaxObjectDepth) desc.Fail("objects nested at most " + std::to_string(kMaxObjectDepth) + " deep");
  // Counts one level for as long as this call runs and takes it back on every way out, including
  // an exception. Siblings therefore do not add up, and only real nesting reaches the limit.
  struct Deeper {
    int& d;
    explicit Deeper(int& depth) : d(++depth) {}
    ~Deeper() { --d; }
  } deeper(ctx.depth);
  for (const std::string& k : desc.Keys()) {
    bool known = false;
    for (const char* ok : kObjectKeys) known = known || k == ok;
    if (!known)
      desc.Get(k).Fail(
          "one of the object keys (name, layer, tag, active, position, rotation, scale, components, children, "
          "template, overrides)");
  }
  GameObject* g = nullptr;
  if (desc.Has("template")) {
    std::string tname = desc.Get("template").AsString();
    if (!IsPlainName(tname)) desc.Get("template").Fail(std::string("the name of a template") + kPlainNameRule);
    // The list holds the templates being loaded right now, one inside the other. Each template
    // file has its own context and its own object depth, so the chain between files needs a limit
    // of its own.
    if (static_cast<int>(loadingTemplates_.size()) >= kMaxTemplateChain)
      desc.Get("template")
          .Fail("templates used inside templates at most " + std::to_string(kMaxTemplateChain) + " deep");
    GameObject* proto = LoadTemplate(tname);
    if (!proto) desc.Get("template").Fail("the name of a template in content/templates");
    g = InstantiateDeferred(*proto, parent);
    if (desc.Has("name")) g->name = desc.Get("name").AsString();
  } else {
    if (desc.Has("overrides")) desc.Get("overrides").Fail("overrides only on a template instance");
    std::string name = desc.Has("name") ? desc.Get("name").AsString() : std::string("GameObject");
    g = GameObject::CreateDeferred(name, parent);
  }
  ApplyObjectHeader(*g, desc);
  if (desc.Has("overrides")) ApplyOverrides(*g, desc.Get("overrides"), ctx);
  // The header was applied above, so it is not applied a second time.
  FillObject(*g, desc, ctx, false);
  return g;
}

// Adds components and children in file order to an object that already exists. LoadTemplate calls
// it with header set, since it creates its root without going through BuildObject; the children go
// back through BuildObject, which makes the two recursive.
void ContentSystem::FillObject(GameObject& g, const Value& desc, LoadContext& ctx, bool header) {
  if (header) ApplyObjectHeader(g, desc);
  if (desc.Has("components")) {
    Value comps = desc.Get("components");
    if (!comps.IsArray()) comps.Fail("a list of components");
    for (size_t i = 0; i < comps.Size(); ++i) {
      Value cd = comps[i];
      if (!cd.IsObject()) cd.Fail("a component {\"type\": ...}");
      std::string type = cd.Get("type").AsString();
      const TypeInfo* info = registry_.Find(type);
      if (!info || info->kind != TypeInfo::Kind::Component) cd.Get("type").Fail("a registered component type");
      auto comp = info->makeComponent();
      comp->typeName_ = info->name.c_str();
      // The component joins its object before its fields are read, because ReadComponentFields
      // asks it for its game object to resolve paths.
      Component* c = g.AddComponent(std::move(comp));
      ReadComponentFields(*c, *info, cd, ctx, true);
    }
  }
  if (desc.Has("children")) {
    Value ch = desc.Get("children");
    if (!ch.IsArray()) ch.Fail("a list of object descriptions");
    for (size_t i = 0; i < ch.Size(); ++i) BuildObject(ch[i], &g.transform(), ctx);
  }
}

// Changes fields of components the template instance already has and adds none. With several
// components of one type on the target, the first is the one changed.
void ContentSystem::ApplyOverrides(GameObject& instance, const Value& overrides, LoadContext& ctx) {
  if (!overrides.IsObject()) overrides.Fail("an object of \"Component\" or \"child/path:Component\": fields");
  for (const std::string& key : overrides.Keys()) {
    Value fields = overrides.Get(key);
    std::string path, type = key;
    // Split at the last colon: "Turret/Barrel:Weapon" gives the path "Turret/Barrel" and the type
    // "Weapon". A key without a colon, or with nothing before it, means the instance itself.
    if (size_t colon = key.rfind(':'); colon != std::string::npos) {
      path = key.substr(0, colon);
      type = key.substr(colon + 1);
    }
    GameObject* target = &instance;
    if (!path.empty()) {
      Transform* t = instance.transform().Find(path);
      if (!t) fields.Fail("a child \"" + path + "\" of the template instance");
      target = &t->gameObject();
    }
    const TypeInfo* info = registry_.Find(type);
    if (!info || info->kind != TypeInfo::Kind::Component) fields.Fail("a registered component type \"" + type + "\"");
    Component* comp = nullptr;
    for (auto& c : target->components())
      if (registry_.Find(std::type_index(TypeOf(*c))) == info) {
        comp = c.get();
        break;
      }
    if (!comp) fields.Fail("a " + type + " component on \"" + target->name + "\"");
    if (!fields.IsObject()) fields.Fail("an object of fields");
    ReadComponentFields(*comp, *info, fields, ctx, false);
  }
}

// ---- Templates -------------------------------------------------------------------------

bool ContentSystem::TemplateExists(const std::string& name) const {
  // The name is checked before the path is put together, so a name that is not plain gives false
  // without a look at the disk.
  return IsPlainName(name) && fs::exists(root_ + "/templates/" + name + ".json");
}

bool ContentSystem::IsTemplateLoaded(const std::string& name) const {
  // An entry alone is not enough: when its reference no longer yields an object, the template
  // counts as not loaded and LoadTemplate builds it again.
  auto it = templates_.find(name);
  return it != templates_.end() && it->second.Get() != nullptr;
}

// Returns the cached prototype or builds it from its file. Null means that the name is not plain
// or that the file cannot be opened; faulty content throws. Each template gets a context of its
// own, so its paths resolve inside its own tree, even when it is loaded in the middle of a scene.
GameObject* ContentSystem::LoadTemplate(const std::string& name) {
  if (auto it = templates_.find(name); it != templates_.end()) {
    if (GameObject* g = it->second.Get()) return g;
  }
  if (!IsPlainName(name)) return nullptr;  // never a file outside the templates folder
  std::string path = root_ + "/templates/" + name + ".json";
  auto doc = ParseFile(path, false);
  if (!doc) return nullptr;
  // A template enters the cache only when finished. If A contains B and B contains A, the second
  // request for A finds no cached entry but meets A in this list, and the load stops instead of
  // recursing.
  for (const std::string& l : loadingTemplates_)
    if (l == name) throw ContentError(path, "$", "a template that does not contain itself");
  loadingTemplates_.push_back(name);
  LoadContext ctx;
  ctx.file = path;
  LoadContext* saved = current;
  current = &ctx;
  Value v(doc.get(), "$", &ctx);
  if (!v.IsObject()) v.Fail("an object description");
  if (v.Has("template")) v.Get("template").Fail("a template root that is not itself a template instance");
  std::string rootName = v.Has("name") ? v.Get("name").AsString() : name;
  GameObject* root = GameObject::CreateDeferredIn(*prototypes_, rootName);
  // Set before anything is filled in, because ResolveLater copies this pointer when a reference is
  // read.
  ctx.fileRoot = root;
  try {
    for (const std::string& k : v.Keys()) {
      bool known = false;
      for (const char* ok : kObjectKeys) known = known || k == ok;
      // The shared key list allows overrides, but a template's root is no instance of another
      // template, so there is nothing to override.
      if (!known || k == "overrides")
        v.Get(k).Fail(
            "one of the object keys (name, layer, tag, active, position, rotation, scale, components, children)");
    }
    FillObject(*root, v, ctx, true);
    // References are settled before the prototype is cached, so instances are made from a tree
    // whose references already point to its own objects.
    for (size_t i = 0; i < ctx.pending.size(); ++i) ctx.pending[i]();
  } catch (...) {
    loadingTemplates_.pop_back();
    current = saved;
    throw;
  }
  loadingTemplates_.pop_back();
  current = saved;
  templates_[name] = root;
  return root;
}

// ---- Scenes ----------------------------------------------------------------------------

bool ContentSystem::SceneExists(const std::string& name) const {
  return IsPlainName(name) && fs::exists(root_ + "/scenes/" + name + ".json");
}

// Templates the scene may use are loaded before it is built; those already cached return at once.
// A scene that does not exist skips this step and gets its error from BuildScene.
void ContentSystem::LoadScene(const std::string& name) {
  // What a background load would have read ahead, so that play does not load it on first use.
  if (SceneExists(name))
    for (const std::string& t : TemplatesUsedBy(name)) LoadTemplate(t);
  BuildScene(name, true);
}

// Builds all roots, settles the references between them and only then wakes them, so no object
// wakes while a binding is still open. CheckAll passes false for awaken to test a scene without
// running it.
void ContentSystem::BuildScene(const std::string& name, bool awaken) {
  if (!IsPlainName(name)) throw ContentError(root_ + "/scenes", "$", std::string("a scene name") + kPlainNameRule);
  std::string path = root_ + "/scenes/" + name + ".json";
  std::shared_ptr<void> doc;
  if (sceneAhead_.doc && sceneAhead_.path == path) {
    long long stamp = 0;
    uintmax_t size = 0;
    // A document read ahead is used only while the file still has the time and size noted then;
    // after an edit it is parsed afresh.
    if (Stamp(path, stamp, size) && stamp == sceneAhead_.stamp && size == sceneAhead_.size) doc = sceneAhead_.doc;
  }
  // What was read ahead serves one build at most, and is dropped even when it belonged to another
  // scene. The local pointer keeps the document alive for the values that walk it.
  sceneAhead_ = {};
  if (!doc) doc = ParseFile(path, true);
  LoadContext ctx;
  ctx.file = path;
  LoadContext* saved = current;
  current = &ctx;
  std::vector<GameObject*> roots;
  // Set while the list is still empty: references keep the pointer and look into the vector when
  // the pending list runs, so an object may refer to a root that comes later in the file.
  ctx.sceneRoots = &roots;
  try {
    Value v(doc.get(), "$", &ctx);
    if (!v.IsObject()) v.Fail("a scene {\"objects\": [...]}");
    for (const std::string& k : v.Keys())
      if (k != "objects" && k != "name") v.Get(k).Fail("\"objects\" (and optionally \"name\")");
    Value objs = v.Get("objects");
    if (!objs.IsArray()) objs.Fail("a list of object descriptions");
    for (size_t i = 0; i < objs.Size(); ++i) roots.push_back(BuildObject(objs[i], nullptr, ctx));
    for (size_t i = 0; i < ctx.pending.size(); ++i) ctx.pending[i]();
  } catch (...) {
    current = saved;
    throw;
  }
  current = saved;
  Runtime& rt = Runtime::Get();
  if (!awaken) return;
  // Waking a root can run code that destroys another one, so each is held by a reference and asked
  // again just before its turn; one that is gone is skipped.
  std::vector<Ref<GameObject>> refs(roots.begin(), roots.end());
  for (auto& r : refs)
    if (GameObject* g = r.Get()) rt.Awaken(*g);
}

namespace {
// Every string in a document, at any depth.
void CollectStrings(const nlohmann::json& j, std::vector<std::string>& out, int depth = 0) {
  // Iterating a JSON object yields its values, so keys are not collected. The depth limit bounds
  // the recursion, because the document in StringsOf is parsed without one.
  if (j.is_string()) {
    out.push_back(j.get<std::string>());
  } else if ((j.is_array() || j.is_object()) && depth < ContentSystem::kMaxJsonDepth) {
    for (const auto& e : j) CollectStrings(e, out, depth + 1);
  }
}
}  // namespace

// Gives the strings of a file that could name a template, from the cache while its time and size
// are unchanged. Null means the file could not be read or parsed. The result points into the cache
// entry, so use it before the same file is looked up again.
const std::vector<std::string>* ContentSystem::StringsOf(const std::string& path) const {
  // One look at the file for its time and size: a listing looks at each of the scene's files.
  long long stamp = 0;
  uintmax_t size = 0;
  // Taken before the text is read: if the file changes in between, the entry carries the older
  // stamp, and the next call sees the difference and reads again.
  if (!Stamp(path, stamp, size)) return nullptr;
  auto it = fileStrings_.find(path);
  if (it != fileStrings_.end() && it->second.stamp == stamp && it->second.size == size) return &it->second.strings;
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<std::string> all;
  // A scan of the text instead of a document: a stage switch lists a new scene's files in one frame.
  if (!PlainStringValues(text, kMaxJsonDepth, all)) {
    nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded()) return nullptr;  // the load itself reports the error, with its place
    CollectStrings(doc, all);
  }
  FileStrings& f = fileStrings_[path];
  f.stamp = stamp;
  f.size = size;
  // Only what could name a template, once each: the rest is never looked at again.
  std::set<std::string_view> kept;  // views into f.strings, which the reserve keeps in place
  f.strings.clear();
  f.strings.reserve(all.size());
  for (std::string& str : all)
    if (!str.empty() && str.size() <= 200 && str.find('/') == std::string::npos &&
        str.find("..") == std::string::npos && !kept.count(str)) {
      f.strings.push_back(std::move(str));
      // The view is taken from the stored string, since str has just been moved from.
      kept.insert(f.strings.back());
    }
  // This may move the strings and leave the views in the set dangling, so it has to come after the
  // last lookup there.
  f.strings.shrink_to_fit();
  return &f.strings;
}

// Collects template names from the scene file, if one is given, and from the names passed in, then
// from the files of the templates found. If a scene mentions "Gunship" and that template mentions
// "Shell", the result holds both. Each name is followed once, so templates that mention each other
// do not loop. It may list more than the scene uses, as any matching string counts.
std::vector<std::string> ContentSystem::ReachedFrom(const std::string* sceneName,
                                                    const std::vector<std::string>& names) const {
  // A string that names a template file is a template the scene may instantiate (as an
  // object or through a field); follow those templates' own strings too.
  std::vector<std::string> order;
  std::set<std::string> seen;
  // One look at the folder instead of a file test for each of the scene's hundreds of
  // strings (2-3 ms of a stage switch's frame).
  std::set<std::string, std::less<>> templates;
  std::error_code ec;
  for (fs::directory_iterator it(root_ + "/templates", ec), end; !ec && it != end; it.increment(ec))
    if (it->path().extension() == ".json") templates.insert(it->path().stem().string());
  std::vector<std::string> files;
  auto follow = [&](const std::vector<std::string>& strings) {
    for (const std::string& s : strings) {
      // Most strings name no template: those are let go before anything is kept of them.
      if (s.empty() || s.size() > 200 || !templates.count(s) || !seen.insert(s).second) continue;
      if (s.find('/') != std::string::npos || s.find("..") != std::string::npos || !IsPlainName(s)) continue;
      order.push_back(s);
      files.push_back(root_ + "/templates/" + s + ".json");
    }
  };
  auto walk = [&] {
    while (!files.empty()) {
      // Taken off the list before follow runs, because follow appends to the same vector.
      std::string path = std::move(files.back());
      files.pop_back();
      if (const std::vector<std::string>* strings = StringsOf(path)) follow(*strings);
    }
  };
  if (sceneName) {
    files.push_back(root_ + "/scenes/" + *sceneName + ".json");
    walk();
  }
  follow(names);
  walk();
  return order;
}

std::vector<std::string> ContentSystem::TemplatesUsedBy(const std::string& sceneName) const {
  // The optional source adds names that the scene's own file does not spell out; without one only
  // the strings in the files count.
  return ReachedFrom(&sceneName, templateSource_ ? templateSource_(sceneName) : std::vector<std::string>{});
}

std::vector<std::string> ContentSystem::TemplatesReachedFrom(const std::vector<std::string>& names) const {
  return ReachedFrom(nullptr, names);
}

void ContentSystem::LoadTemplatesReachedFrom(const std::vector<std::string>& names) {
  // Quick way out for repeated calls: each name has been followed before and its template is still
  // loaded. An empty list returns here too. Names that did not load are not remembered below, so
  // they are tried again on the next call.
  if (std::all_of(names.begin(), names.end(),
                  [&](const std::string& n) { return reachedFrom_.count(n) && IsTemplateLoaded(n); }))
    return;
  for (const std::string& t : TemplatesReachedFrom(names))
    if (!IsTemplateLoaded(t)) LoadTemplate(t);
  for (const std::string& n : names)
    if (IsTemplateLoaded(n)) reachedFrom_.insert(n);
}

// ---- Assets ----------------------------------------------------------------------------

void ContentSystem::ReadSceneAhead(const std::string& name) {
  // Parses a scene file in advance for the next BuildScene and replaces whatever was held before.
  // The stamp is taken ahead of the parse, so a change during the read makes BuildScene refuse the
  // document.
  sceneAhead_ = {};
  if (!IsPlainName(name)) return;
  SceneAhead ahead;
  ahead.path = root_ + "/scenes/" + name + ".json";
  if (!Stamp(ahead.path, ahead.stamp, ahead.size)) return;
  try {
    ahead.doc = ParseFile(ahead.path, false);
  } catch (const ContentError&) {
    // Errors are left to BuildScene: with nothing held, it parses the file itself and reports the
    // problem.
    return;
  }
  if (ahead.doc) sceneAhead_ = std::move(ahead);
}

// Records where each data asset stands without creating any, so assets can refer to one another
// whatever file they are in. A file holds either one asset or a list under "assets".
void ContentSystem::IndexAssets() {
  if (indexed_) return;
  indexed_ = true;
  std::string dir = root_ + "/data";
  if (!fs::exists(dir)) return;
  std::vector<std::string> files;
  for (auto& e : fs::recursive_directory_iterator(dir))
    if (e.is_regular_file() && e.path().extension() == ".json") files.push_back(e.path().string());
  // Directory order is not specified, so sorting makes the index and the file blamed for a
  // duplicate name the same on each machine.
  std::sort(files.begin(), files.end());
  for (const std::string& f : files) {
    auto doc = ParseFile(f, true);
    LoadContext ctx;
    ctx.file = f;
    Value v(doc.get(), "$", &ctx);
    auto add = [&](const Value& a) {
      if (!a.IsObject()) a.Fail("a data asset {\"type\", \"name\", ...}");
      AssetEntry e;
      e.file = f;
      e.type = a.Get("type").AsString();
      e.name = a.Get("name").AsString();
      const TypeInfo* t = registry_.Find(e.type);
      if (!t || t->kind != TypeInfo::Kind::Asset) a.Get("type").Fail("a registered data asset type");
      // The entry shares ownership of the document, because the node kept beside it is a raw
      // position inside it and is read only when the asset is loaded.
      e.json = doc;
      e.node = a.Raw();
      e.path = a.Path();
      // A name may be used again by an asset of another type; only the same name with the same
      // type is refused.
      for (auto& [n, other] : assets_)
        if (n == e.name && other.type == e.type)
          a.Get("name").Fail("a name not used by another " + e.type + " (also in " + other.file + ")");
      assets_.emplace(e.name, std::move(e));
    };
    if (v.Has("assets")) {
      Value list = v.Get("assets");
      if (!list.IsArray()) list.Fail("a list of data assets");
      for (size_t i = 0; i < list.Size(); ++i) add(list[i]);
    } else {
      add(v);
    }
  }
}

// Finds an asset by name and reads it on the first request; later requests get the same object.
// Null means that no asset has the name.
Asset* ContentSystem::LoadAsset(const std::string& name, std::type_index type) {
  IndexAssets();
  auto range = assets_.equal_range(name);
  AssetEntry* chosen = nullptr;
  for (auto it = range.first; it != range.second; ++it) {
    const TypeInfo* t = registry_.Find(it->second.type);
    if (t && t->type == type) {
      chosen = &it->second;
      break;
    }
    // Without an exact type match the first asset of that name is taken. A field declared with a
    // base type can so hold a derived asset, and the codec's dynamic_cast turns down one that does
    // not fit.
    if (!chosen) chosen = &it->second;
  }
  if (!chosen) return nullptr;
  AssetEntry& e = *chosen;
  if (e.asset) return e.asset.get();
  const TypeInfo* info = registry_.Find(e.type);
  // Stored in the entry before its fields are read: if this asset refers to another that refers
  // back, the inner request finds it here and does not load it again. The inner asset may thus see
  // it with fields still unread, and OnLoaded runs only after the last one.
  e.asset = info->makeAsset();
  e.asset->name = e.name;
  e.asset->typeName_ = info->name.c_str();
  e.loading = true;
  LoadContext ctx;
  ctx.file = e.file;
  LoadContext* saved = current;
  current = &ctx;
  try {
    Value v(e.node, e.path, &ctx);
    void* self = info->self(e.asset.get());
    for (const std::string& k : v.Keys()) {
      if (k == "type" || k == "name") continue;
      const FieldInfo* f = info->FindField(k);
      if (!f) v.Get(k).Fail("a field of " + info->name);
      f->read(self, v.Get(k));
    }
    // An asset belongs to no object tree, and its context has no owner or roots to search, so a
    // queued reference is an error and the list is not run.
    if (!ctx.pending.empty()) v.Fail("no object references in a data asset");
  } catch (...) {
    current = saved;
    e.asset.reset();
    e.loading = false;
    throw;
  }
  current = saved;
  e.loading = false;
  e.asset->OnLoaded();
  return e.asset.get();
}

std::vector<Asset*> ContentSystem::AssetsOfType(std::type_index type) {
  IndexAssets();
  std::vector<std::string> names;
  for (auto& [n, e] : assets_) {
    const TypeInfo* t = registry_.Find(e.type);
    // Matches the exact registered type, so assets of derived types are left out.
    if (t && t->type == type) names.push_back(n);
  }
  std::vector<Asset*> out;
  for (auto& n : names)
    if (Asset* a = LoadAsset(n, type)) out.push_back(a);
  return out;
}

void ContentSystem::NoteTemplateName(const std::string& name, const Value& where) {
  // Names are gathered only during CheckAll, together with the file and path to blame later; in
  // normal play this does nothing.
  if (checking_) templateNames_.push_back({name, where.Context().file, where.Path()});
}

// Loads everything once, in the order data, templates, scenes, and stops with an exception at the
// first error. Template names noted on the way are looked up last.
void ContentSystem::CheckAll() {
  std::error_code ec;
  if (!fs::is_directory(root_, ec)) throw ContentError(root_, "$", "a content folder (it does not exist)");
  bool any = false;
  for (const char* d : {"data", "templates", "scenes"})
    if (fs::is_directory(root_ + "/" + d, ec) && !fs::is_empty(root_ + "/" + d, ec)) any = true;
  if (!any) throw ContentError(root_, "$", "a content folder with data, templates or scenes (it is empty)");
  checking_ = true;
  templateNames_.clear();
  // Ends the gathering of names on every way out, including an exception from a load.
  struct Off {
    bool& b;
    ~Off() { b = false; }
  } off{checking_};
  IndexAssets();
  // The index is complete at this point, so loading fills entries in place and adds none to the
  // map being walked.
  for (auto& [n, e] : assets_) {
    const TypeInfo* t = registry_.Find(e.type);
    if (t) LoadAsset(n, t->type);
  }
  auto sorted = [&](const std::string& dir) {
    std::vector<std::string> names;
    if (fs::is_directory(dir, ec))
      for (auto& e : fs::directory_iterator(dir))
        if (e.path().extension() == ".json") names.push_back(e.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  for (const std::string& t : sorted(root_ + "/templates")) LoadTemplate(t);
  // Scenes are built as a load would, without waking anything, then dropped.
  for (const std::string& sc : sorted(root_ + "/scenes")) {
    BuildScene(sc, false);
    Runtime::Get().ResetActiveScene("");
  }
  // Template names in fields are read lazily in play; here each must name a template.
  for (size_t i = 0; i < templateNames_.size(); ++i) {
    // A copy, because loading a template can append to the list and move its elements while the
    // name and place are still needed. The loop reads the size anew each time, so added names are
    // checked too.
    TemplateName n = templateNames_[i];  // loading may add more
    if (!LoadTemplate(n.name)) throw ContentError(n.file, n.path, "the name of a template in content/templates");
  }
}

// ---- Installation ----------------------------------------------------------------------

static void RemapFields(Component& copy, const RefMap& map) {
  // Runs for a component that was copied, with a map from originals to their copies. A reference
  // found in the map is turned to the copy, while one that points elsewhere stays as it is. Types
  // that are not registered, and fields without a remap function, are left alone.
  Runtime* rt = Runtime::Current();
  ContentSystem* cs = rt ? rt->GetSystem<ContentSystem>() : nullptr;
  Registry& reg = cs ? cs->registry() : Registry::Global();
  const TypeInfo* t = reg.Find(std::type_index(typeid(copy)));
  if (!t) return;
  void* self = t->self(&copy);
  for (const FieldInfo& f : t->fields)
    if (f.remap) f.remap(self, map);
}

std::vector<SceneManager::Step> ReadAheadSteps(ContentSystem& c, const std::string& name) {
  // Checked while the steps are being listed, so a wrong scene name fails before any of them runs.
  if (!c.SceneExists(name)) throw ContentError(c.root() + "/scenes/" + name + ".json", "$", "an existing scene file");
  std::vector<SceneManager::Step> steps;
  // The switch's frame would otherwise parse the scene too.
  steps.push_back([&c, name] {
    c.IndexAssets();
    c.ReadSceneAhead(name);
  });
  // Templates are kept across scenes: one an earlier stage loaded takes no step.
  for (const std::string& t : c.TemplatesUsedBy(name))
    if (!c.IsTemplateLoaded(t)) steps.push_back([&c, t] { c.LoadTemplate(t); });
  return steps;
}

ContentSystem& InstallContent(Runtime& rt, const std::string& root, Registry& registry) {
  ContentSystem* cs = rt.AddSystem(std::make_unique<ContentSystem>(root, registry));
  // Both callbacks look the system up when they are called instead of keeping this pointer, so
  // they reach the system of whichever runtime is current then.
  SceneManager::SetLoader([](const std::string& name) { ContentSystem::Get().LoadScene(name); },
                          [](const std::string& name) { return ReadAheadSteps(ContentSystem::Get(), name); });
  return *cs;
}

std::string DefaultContentRoot() {
  // A content folder in the working directory wins. Otherwise a build that defines the source
  // directory falls back to the folder there, and other builds return the relative path even if
  // nothing is found at it.
  if (fs::exists("content/templates") || fs::exists("content/scenes")) return "content";
#ifdef PATROLLER_SOURCE_DIR
  return std::string(PATROLLER_SOURCE_DIR) + "/content";
#else
  return "content";
#endif
}
}  // namespace engine::content
