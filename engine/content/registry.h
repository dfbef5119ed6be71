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
#include <memory>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/content/asset.h"
#include "engine/content/codec.h"
#include "engine/content/event.h"
#include "engine/content/prefab.h"
#include "engine/content/value.h"
#include "engine/core/component.h"

namespace engine {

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
  // Methods that take nothing and return a value, for content-bound functions.
  std::function<float(void* self)> callFloat;
  std::function<bool(void* self)> callBool;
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
  // Checks across fields once a component's description has been read; fails through the
  // description (file and path) when the values do not fit together.
  std::vector<std::function<void(void* self, const content::Value& desc)>> checks;
  const FieldInfo* FindField(const std::string& n) const;
  const MethodInfo* FindMethod(const std::string& n) const;
};

struct EnumInfo {
  std::string name;
  std::vector<std::pair<std::string, int>> values;
};

class Registry;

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

  // A number that content may set only from lo to hi: the counts and sizes that memory or
  // work grows with, so a typo cannot take the machine down.
  template <class F, class C>
  requires std::is_arithmetic_v<F> TypeBuilder& Field(const char* name, F C::*member, F lo, F hi) {
    Field(name, member);
    FieldInfo& f = info_.fields.back();
    f.read = [member, lo, hi, read = std::move(f.read)](void* self, const content::Value& v) {
      read(self, v);
      F x = static_cast<T*>(self)->*member;
      if (!(x >= lo && x <= hi)) v.Fail(content::RangeText(static_cast<double>(lo), static_cast<double>(hi)));
    };
    return *this;
  }

  // A field content sets through the type's setter, for a property kept private so that
  // the setter is the only way in.
  template <class C, class A>
  TypeBuilder& Field(const char* name, void (C::*setter)(A)) {
    static_assert(std::is_base_of_v<C, T>, "the setter must belong to the type or a base");
    using F = std::decay_t<A>;
    static_assert(!content::Codec<F>::kHasRefs, "a field that holds references is bound to its member");
    FieldInfo f;
    f.name = name;
    f.read = [setter](void* self, const content::Value& v) {
      F value{};
      content::Codec<F>::Read(value, v);
      (static_cast<T*>(self)->*setter)(value);
    };
    info_.fields.push_back(std::move(f));
    return *this;
  }

  template <class C>
  TypeBuilder& Method(const char* name, void (C::*method)()) {
    static_assert(std::is_base_of_v<C, T>);
    info_.methods.push_back({name, [method](void* self) { (static_cast<T*>(self)->*method)(); }, {}, {}, {}});
    return *this;
  }

  // Methods that return a float or a bool, for content-bound functions.
  template <class C>
  TypeBuilder& Method(const char* name, float (C::*method)()) {
    return Returning(name, [method](void* self) { return (static_cast<T*>(self)->*method)(); });
  }
  template <class C>
  TypeBuilder& Method(const char* name, float (C::*method)() const) {
    return Returning(name, [method](void* self) { return (static_cast<const T*>(self)->*method)(); });
  }
  template <class C>
  TypeBuilder& Method(const char* name, bool (C::*method)()) {
    return Returning(name, [method](void* self) { return (static_cast<T*>(self)->*method)(); });
  }
  template <class C>
  TypeBuilder& Method(const char* name, bool (C::*method)() const) {
    return Returning(name, [method](void* self) { return (static_cast<const T*>(self)->*method)(); });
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

  // A check run after each description of this type is read (fields set, the object's
  // parents built): `check(self, desc)` calls desc.Get(field).Fail(...) on bad values.
  TypeBuilder& Check(std::function<void(T&, const content::Value& desc)> check) {
    info_.checks.push_back(
        [check = std::move(check)](void* self, const content::Value& v) { check(*static_cast<T*>(self), v); });
    return *this;
  }

  // Inherit the fields and methods registered for base B.
  template <class B>
  TypeBuilder& Base();

 private:
  template <class Fn>
  TypeBuilder& Returning(const char* name, Fn fn) {
    MethodInfo m;
    m.name = name;
    if constexpr (std::is_same_v<std::invoke_result_t<Fn, void*>, float>) m.callFloat = fn;
    else m.callBool = fn;
    info_.methods.push_back(std::move(m));
    return *this;
  }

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
      f.remap = [m = bf.remap](void* self, const content::RefMap& map) {
        m(static_cast<B*>(static_cast<T*>(self)), map);
      };
    info_.fields.push_back(std::move(f));
  }
  for (const MethodInfo& bm : base->methods) {
    MethodInfo m;
    m.name = bm.name;
    if (bm.call) m.call = [c = bm.call](void* self) { c(static_cast<B*>(static_cast<T*>(self))); };
    if (bm.callFloat)
      m.callFloat = [c = bm.callFloat](void* self) { return c(static_cast<B*>(static_cast<T*>(self))); };
    if (bm.callBool) m.callBool = [c = bm.callBool](void* self) { return c(static_cast<B*>(static_cast<T*>(self))); };
    if (bm.bindArgument)
      m.bindArgument = [ba = bm.bindArgument](const content::Value& v) -> std::function<void(void*)> {
        auto inner = ba(v);
        return [inner](void* self) { inner(static_cast<B*>(static_cast<T*>(self))); };
      };
    info_.methods.push_back(std::move(m));
  }
  for (const auto& bc : base->checks)
    info_.checks.push_back(
        [bc](void* self, const content::Value& v) { bc(static_cast<B*>(static_cast<T*>(self)), v); });
  return *this;
}

}  // namespace engine
