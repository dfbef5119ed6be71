#pragma once
// The type registry: every component, data asset and nested record type that content
// can name, with its designer-editable fields and its no-argument methods.
//
//   void RegisterBattle(engine::Registry& r) {
//     r.Component<GameManager>("GameManager")
//         .Field("hoverHeight", &GameManager::hoverHeight)
//         .Field("targetArea", &GameManager::targetArea)
//         .Method("ApplyWeapons", &GameManager::ApplyWeapons);
//   }
//
// Defaults stay in the class's in-class initialisers; a field absent from the file keeps
// its default. Fields of a registered base are inherited with .Base<B>().
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/content/asset.h"
#include "engine/content/value.h"
#include "engine/core/component.h"
#include "engine/core/curve.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace engine {

namespace content {
using RefMap = std::unordered_map<const Object*, Object*>;
}

// An object template loaded by name ("PF Bullet"). Instantiate copies its prototype.
class Prefab {
 public:
  Prefab() = default;
  Prefab(GameObject* prototype, std::string name) : prototype_(prototype), name_(std::move(name)) {}
  // A template named in content is loaded on first use (null when there is no such
  // template or no content system).
  GameObject* prototype() const;
  const std::string& name() const { return name_; }
  explicit operator bool() const { return prototype() != nullptr; }
  bool operator==(const Prefab& o) const { return prototype_ == o.prototype_; }
  template <class T>
  T* Get() const {
    GameObject* p = prototype();
    return p ? p->GetComponent<T>() : nullptr;
  }

 private:
  mutable GameObject* prototype_ = nullptr;
  std::string name_;
};

GameObject* Instantiate(const Prefab& prefab, Transform* parent = nullptr);
GameObject* Instantiate(const Prefab& prefab, const Vec3& position, const Quat& rotation, Transform* parent = nullptr);
template <class T>
T* Instantiate(const Prefab& prefab, const Vec3& position, const Quat& rotation, Transform* parent = nullptr) {
  GameObject* g = Instantiate(prefab, position, rotation, parent);
  return g ? g->GetComponent<T>() : nullptr;
}

// Loads templates and assets by name from the content folder.
class Resources {
 public:
  // The template's prototype; an empty Prefab when there is no such template.
  static Prefab Load(const std::string& templateName);
  template <class T>
  static T* LoadAsset(const std::string& name) {
    return dynamic_cast<T*>(LoadAssetByName(name, std::type_index(typeid(T))));
  }
  static Asset* LoadAssetByName(const std::string& name, std::type_index type);
};

// An editor-bound event: a list of bindings {target path, component, method} set in
// content, plus listeners added by code. Invoke calls the bindings, then the listeners.
class Event {
 public:
  struct Binding {
    std::string target, component, method;
    Ref<Component> instance;
    std::function<void(Component&)> call;
  };
  std::vector<Binding> bindings;
  void AddListener(std::function<void()> f) { listeners_.push_back(std::move(f)); }
  void RemoveAllListeners() { listeners_.clear(); }
  void Invoke() const;
  size_t Count() const { return bindings.size() + listeners_.size(); }

 private:
  std::vector<std::function<void()>> listeners_;
};

struct FieldInfo {
  std::string name;
  std::function<void(void* self, const content::Value&)> read;
  std::function<void(void* self, const content::RefMap&)> remap;  // null when the field holds no references
};

struct MethodInfo {
  std::string name;
  std::function<void(void* self)> call;  // a method without arguments
  // A method of one argument: reads the argument from content once, returns the call.
  std::function<std::function<void(void* self)>(const content::Value& argument)> bindArgument;
};

struct TypeInfo {
  enum class Kind { Component, Asset, Struct };
  std::string name;
  Kind kind = Kind::Struct;
  std::type_index type = std::type_index(typeid(void));
  std::function<std::unique_ptr<engine::Component>()> makeComponent;
  std::function<std::unique_ptr<Asset>()> makeAsset;
  // From a pointer to the registered base object (Component*, Asset*) to the type itself.
  std::function<void*(void*)> self;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
  const FieldInfo* FindField(const std::string& n) const;
  const MethodInfo* FindMethod(const std::string& n) const;
};

struct EnumInfo {
  std::string name;
  std::vector<std::pair<std::string, int>> values;
};

class Registry;

namespace content {
// How a field type is read from content and how its references follow a copy.
template <class F, class = void>
struct Codec;

// Primitive readers, implemented in the content library.
void Read(bool& out, const Value& v);
void Read(int& out, const Value& v);
void Read(int64_t& out, const Value& v);
void Read(float& out, const Value& v);
void Read(double& out, const Value& v);
void Read(std::string& out, const Value& v);
void Read(Vec2& out, const Value& v);
void Read(Vec3& out, const Value& v);
void Read(Vec4& out, const Value& v);
void Read(Quat& out, const Value& v);  // Euler degrees [x, y, z] or {x, y, z, w}
void Read(Color& out, const Value& v); // [r, g, b(, a)] or "#rrggbb(aa)"
void Read(Curve& out, const Value& v);
void Read(Prefab& out, const Value& v);
void Read(Event& out, const Value& v);
int ReadEnum(std::type_index type, const Value& v);
Asset* ReadAsset(std::type_index type, const Value& v);
void ReadStruct(std::type_index type, void* self, const Value& v);
void RemapStruct(std::type_index type, void* self, const RefMap& map);
bool StructHasRefs(std::type_index type);
void RemapEvent(Event& e, const RefMap& map);
// An object reference by path ("Muzzle L", "Gunship/Muzzle L", "/Root/Child" from the
// scene's roots; "." is the object itself). Resolved once the whole tree exists.
void ReadObjectRef(const Value& v, std::function<void(GameObject*)> assign, const char* componentType);

template <class>
struct IsContainerOrRef : std::false_type {};
template <class F>
struct IsContainerOrRef<std::vector<F>> : std::true_type {};
template <class F>
struct IsContainerOrRef<std::map<std::string, F>> : std::true_type {};
template <class T>
struct IsContainerOrRef<Ref<T>> : std::true_type {};

template <class F>
concept Primitive = requires(F& f, const Value& v) { ::engine::content::Read(f, v); };

template <class F>
struct Codec<F, std::enable_if_t<Primitive<F>>> {
  static void Read(F& out, const Value& v) { ::engine::content::Read(out, v); }
  static constexpr bool kHasRefs = std::is_same_v<F, Event>;
  static void Remap(F& f, const RefMap& m) {
    if constexpr (std::is_same_v<F, Event>) RemapEvent(f, m);
    (void)f;
    (void)m;
  }
};

template <class E>
struct Codec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static void Read(E& out, const Value& v) { out = static_cast<E>(ReadEnum(std::type_index(typeid(E)), v)); }
  static constexpr bool kHasRefs = false;
  static void Remap(E&, const RefMap&) {}
};

// Data assets by name.
template <class A>
struct Codec<A*, std::enable_if_t<std::is_base_of_v<Asset, A>>> {
  static void Read(A*& out, const Value& v) {
    if (v.IsNull()) {
      out = nullptr;
      return;
    }
    Asset* a = ReadAsset(std::type_index(typeid(A)), v);
    out = dynamic_cast<A*>(a);
    if (a && !out) v.Fail("an asset of a different type");
  }
  static constexpr bool kHasRefs = false;
  static void Remap(A*&, const RefMap&) {}
};

// References to objects or components inside the same template or scene.
template <class T>
struct Codec<Ref<T>, std::enable_if_t<std::is_base_of_v<engine::Component, T> || std::is_same_v<T, GameObject>>> {
  static void Read(Ref<T>& out, const Value& v) {
    if (v.IsNull()) {
      out = nullptr;
      return;
    }
    Ref<T>* slot = &out;
    const char* typeName = std::is_same_v<T, GameObject> ? nullptr : typeid(T).name();
    ReadObjectRef(
        v,
        [slot, v](GameObject* g) {
          if (!g) return;
          if constexpr (std::is_same_v<T, GameObject>) {
            *slot = g;
          } else {
            T* c = g->GetComponent<T>();
            if (!c) v.Fail(std::string("an object with a ") + typeid(T).name() + " component");
            *slot = c;
          }
        },
        typeName);
  }
  static constexpr bool kHasRefs = true;
  static void Remap(Ref<T>& r, const RefMap& m) {
    T* p = r.Get();
    if (!p) return;
    auto it = m.find(static_cast<const Object*>(p));
    if (it != m.end()) r = static_cast<T*>(it->second);
  }
};

template <class F>
struct Codec<std::vector<F>, void> {
  static void Read(std::vector<F>& out, const Value& v) {
    if (!v.IsArray()) v.Fail("a list");
    out.clear();
    out.resize(v.Size());
    for (size_t i = 0; i < v.Size(); ++i) Codec<F>::Read(out[i], v[i]);
  }
  static constexpr bool kHasRefs = Codec<F>::kHasRefs;
  static void Remap(std::vector<F>& f, const RefMap& m) {
    if constexpr (Codec<F>::kHasRefs)
      for (auto& e : f) Codec<F>::Remap(e, m);
    (void)f;
    (void)m;
  }
};

template <class F>
struct Codec<std::map<std::string, F>, void> {
  static void Read(std::map<std::string, F>& out, const Value& v) {
    if (!v.IsObject()) v.Fail("an object of named entries");
    out.clear();
    for (const std::string& k : v.Keys()) Codec<F>::Read(out[k], v.Get(k));
  }
  static constexpr bool kHasRefs = Codec<F>::kHasRefs;
  static void Remap(std::map<std::string, F>& f, const RefMap& m) {
    if constexpr (Codec<F>::kHasRefs)
      for (auto& [k, e] : f) Codec<F>::Remap(e, m);
    (void)f;
    (void)m;
  }
};

// Nested records registered with Registry::Struct.
template <class S>
struct Codec<S, std::enable_if_t<std::is_class_v<S> && !Primitive<S> && !IsContainerOrRef<S>::value>> {
  static void Read(S& out, const Value& v) { ReadStruct(std::type_index(typeid(S)), &out, v); }
  static constexpr bool kHasRefs = true;  // decided at run time by the registered fields
  static void Remap(S& s, const RefMap& m) { RemapStruct(std::type_index(typeid(S)), &s, m); }
};
}  // namespace content

template <class T>
class TypeBuilder {
 public:
  TypeBuilder(Registry& r, TypeInfo& info) : registry_(r), info_(info) {}

  template <class F, class C>
  TypeBuilder& Field(const char* name, F C::*member) {
    static_assert(std::is_base_of_v<C, T>, "the member must belong to the type or a base");
    FieldInfo f;
    f.name = name;
    f.read = [member](void* self, const content::Value& v) {
      content::Codec<F>::Read(static_cast<T*>(self)->*member, v);
    };
    if constexpr (content::Codec<F>::kHasRefs)
      f.remap = [member](void* self, const content::RefMap& m) {
        content::Codec<F>::Remap(static_cast<T*>(self)->*member, m);
      };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  template <class C>
  TypeBuilder& Method(const char* name, void (C::*method)()) {
    static_assert(std::is_base_of_v<C, T>);
    info_.methods.push_back({name, [method](void* self) { (static_cast<T*>(self)->*method)(); }, {}});
    return *this;
  }

  // A method of one argument (a number, flag, string, or anything content can write); an
  // editor-bound event gives the value as "argument".
  template <class C, class A>
  TypeBuilder& Method(const char* name, void (C::*method)(A)) {
    static_assert(std::is_base_of_v<C, T>);
    using Arg = std::decay_t<A>;
    MethodInfo m;
    m.name = name;
    m.bindArgument = [method](const content::Value& v) -> std::function<void(void*)> {
      Arg a{};
      content::Codec<Arg>::Read(a, v);
      return [method, a](void* self) { (static_cast<T*>(self)->*method)(a); };
    };
    info_.methods.push_back(std::move(m));
    return *this;
  }

  // Inherit the fields and methods registered for base B.
  template <class B>
  TypeBuilder& Base();

 private:
  Registry& registry_;
  TypeInfo& info_;
};

class Registry {
 public:
  static Registry& Global();

  template <class T>
  TypeBuilder<T> Component(const std::string& name) {
    static_assert(std::is_base_of_v<engine::Component, T>);
    TypeInfo& info = Add(name, std::type_index(typeid(T)), TypeInfo::Kind::Component);
    info.makeComponent = [n = info.name]() -> std::unique_ptr<engine::Component> {
      auto c = std::make_unique<T>();
      c->hearsTriggers_ = engine::HearsTriggers<T>;
      if constexpr (std::is_copy_constructible_v<T>)
        c->cloneFn_ = [](const engine::Component& src) -> std::unique_ptr<engine::Component> {
          return std::make_unique<T>(static_cast<const T&>(src));
        };
      return c;
    };
    info.self = [](void* base) -> void* { return static_cast<T*>(static_cast<engine::Component*>(base)); };
    return TypeBuilder<T>(*this, info);
  }

  template <class T>
  TypeBuilder<T> Asset(const std::string& name) {
    static_assert(std::is_base_of_v<engine::Asset, T>);
    TypeInfo& info = Add(name, std::type_index(typeid(T)), TypeInfo::Kind::Asset);
    info.makeAsset = []() -> std::unique_ptr<engine::Asset> { return std::make_unique<T>(); };
    info.self = [](void* base) -> void* { return static_cast<T*>(static_cast<engine::Asset*>(base)); };
    return TypeBuilder<T>(*this, info);
  }

  template <class T>
  TypeBuilder<T> Struct(const std::string& name) {
    TypeInfo& info = Add(name, std::type_index(typeid(T)), TypeInfo::Kind::Struct);
    info.self = [](void* p) { return p; };
    return TypeBuilder<T>(*this, info);
  }

  template <class E>
  void Enum(const std::string& name, std::vector<std::pair<std::string, E>> values) {
    EnumInfo& e = enums_[std::type_index(typeid(E))];
    e.name = name;
    e.values.clear();
    for (auto& [n, v] : values) e.values.emplace_back(n, static_cast<int>(v));
  }

  const TypeInfo* Find(const std::string& name) const;
  const TypeInfo* Find(std::type_index type) const;
  const EnumInfo* FindEnum(std::type_index type) const;
  const std::vector<std::unique_ptr<TypeInfo>>& Types() const { return types_; }

 private:
  TypeInfo& Add(const std::string& name, std::type_index type, TypeInfo::Kind kind);
  std::vector<std::unique_ptr<TypeInfo>> types_;
  std::unordered_map<std::string, TypeInfo*> byName_;
  std::unordered_map<std::type_index, TypeInfo*> byType_;
  std::unordered_map<std::type_index, EnumInfo> enums_;
};

template <class T>
template <class B>
TypeBuilder<T>& TypeBuilder<T>::Base() {
  static_assert(std::is_base_of_v<B, T>);
  const TypeInfo* base = registry_.Find(std::type_index(typeid(B)));
  if (!base) return *this;  // base registered later or not at all: nothing to inherit
  for (const FieldInfo& bf : base->fields) {
    FieldInfo f;
    f.name = bf.name;
    f.read = [r = bf.read](void* self, const content::Value& v) { r(static_cast<B*>(static_cast<T*>(self)), v); };
    if (bf.remap)
      f.remap = [m = bf.remap](void* self, const content::RefMap& map) { m(static_cast<B*>(static_cast<T*>(self)), map); };
    info_.fields.push_back(std::move(f));
  }
  for (const MethodInfo& bm : base->methods) {
    MethodInfo m;
    m.name = bm.name;
    if (bm.call) m.call = [c = bm.call](void* self) { c(static_cast<B*>(static_cast<T*>(self))); };
    if (bm.bindArgument)
      m.bindArgument = [ba = bm.bindArgument](const content::Value& v) -> std::function<void(void*)> {
        auto inner = ba(v);
        return [inner](void* self) { inner(static_cast<B*>(static_cast<T*>(self))); };
      };
    info_.methods.push_back(std::move(m));
  }
  return *this;
}

}  // namespace engine
