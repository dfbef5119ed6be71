#pragma once
// How each field type is read from content and how the references it holds follow a copy
// of the object. Records, assets and enumerations are looked up in the registry of the
// running content system.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/content/asset.h"
#include "engine/content/event.h"
#include "engine/content/prefab.h"
#include "engine/content/value.h"
#include "engine/core/component.h"
#include "engine/core/curve.h"
#include "engine/core/game_object.h"
#include "engine/core/math.h"

namespace engine {

namespace content {
using RefMap = std::unordered_map<const Object*, Object*>;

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
void Read(Color& out, const Value& v);  // [r, g, b(, a)] or "#rrggbb(aa)"
void Read(Curve& out, const Value& v);
void Read(Prefab& out, const Value& v);
void Read(Event& out, const Value& v);
void Read(FloatFunction& out, const Value& v);
void Read(BoolFunction& out, const Value& v);
int ReadEnum(std::type_index type, const Value& v);
Asset* ReadAsset(std::type_index type, const Value& v);
void ReadStruct(std::type_index type, void* self, const Value& v);
void RemapStruct(std::type_index type, void* self, const RefMap& map);
void RemapEvent(Event& e, const RefMap& map);
template <class R>
void RemapBoundFunction(BoundFunction<R>& f, const RefMap& map) {
  for (auto& b : f.bindings) {
    Component* c = b.instance.Get();
    if (!c) continue;
    auto it = map.find(c);
    if (it != map.end()) b.instance = static_cast<Component*>(it->second);
  }
}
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
concept Primitive = requires(F& f, const Value& v) {
  ::engine::content::Read(f, v);
};

template <class F>
struct Codec<F, std::enable_if_t<Primitive<F>>> {
  static void Read(F& out, const Value& v) { ::engine::content::Read(out, v); }
  static constexpr bool kHasRefs =
      std::is_same_v<F, Event> || std::is_same_v<F, FloatFunction> || std::is_same_v<F, BoolFunction>;
  static void Remap(F& f, const RefMap& m) {
    if constexpr (std::is_same_v<F, Event>) RemapEvent(f, m);
    if constexpr (std::is_same_v<F, FloatFunction> || std::is_same_v<F, BoolFunction>) RemapBoundFunction(f, m);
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

}  // namespace engine
