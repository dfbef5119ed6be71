/*
 * Converts parsed content values into typed C++ fields. Plain types have a Read overload each,
 * while enumerations, assets and records are looked up by type_index in the content registry.
 * ReadStruct drives the rest: for each key it finds the registered field and calls that field's
 * reader. A value of the wrong shape goes to Value::Fail with a description of what was expected,
 * and the code after such a call relies on it not returning.
 */
#include "engine/content/codec.h"

#include "engine/content/content_system.h"
#include "engine/content/registry.h"

namespace engine {

namespace content {

void Read(bool& out, const Value& v) { out = v.AsBool(); }
void Read(int& out, const Value& v) { out = v.AsInt(); }
void Read(int64_t& out, const Value& v) { out = v.AsInt64(); }
void Read(float& out, const Value& v) { out = v.AsFloat(); }
void Read(double& out, const Value& v) { out = v.AsNumber(); }
void Read(std::string& out, const Value& v) { out = v.AsString(); }

// The length must be exactly N, and it is checked before `out` is touched; `what` describes the
// expected shape for the failure.
template <int N, class V>
static void ReadVec(V& out, const Value& v, const char* what) {
  if (!v.IsArray() || v.Size() != N) v.Fail(what);
  for (int i = 0; i < N; ++i) out[i] = v[static_cast<size_t>(i)].AsFloat();
}
void Read(Vec2& out, const Value& v) { ReadVec<2>(out, v, "a list of 2 numbers"); }
void Read(Vec3& out, const Value& v) { ReadVec<3>(out, v, "a list of 3 numbers"); }
void Read(Vec4& out, const Value& v) { ReadVec<4>(out, v, "a list of 4 numbers"); }
void Read(Quat& out, const Value& v) {
  if (v.IsArray() && v.Size() == 3) {
    Vec3 e;
    // The size is already known to be 3, so the empty description is never reported.
    ReadVec<3>(e, v, "");
    out = math::Euler(e);
  } else if (v.IsArray() && v.Size() == 4) {
    // Content lists x, y, z, w but the constructor takes w first, hence v[3] in front. Normalizing
    // lets content give any non-zero length: [0, 0, 0, 2] becomes the identity.
    out = glm::normalize(Quat(v[3].AsFloat(), v[0].AsFloat(), v[1].AsFloat(), v[2].AsFloat()));
  } else {
    v.Fail("Euler angles [x, y, z] or a quaternion [x, y, z, w]");
  }
}
void Read(Color& out, const Value& v) {
  if (v.IsString()) {
    std::string s = v.AsString();
    unsigned r = 0, g = 0, b = 0, a = 255;
    bool ok = false;
    // The exact length is tested first because sscanf alone would accept short digits or ignore
    // trailing text. "#ff8000" reads as 255, 128, 0 and ends as 1, 0.502, 0 with alpha 1.
    if (s.size() == 7 && s[0] == '#') ok = std::sscanf(s.c_str() + 1, "%2x%2x%2x", &r, &g, &b) == 3;
    else if (s.size() == 9 && s[0] == '#') ok = std::sscanf(s.c_str() + 1, "%2x%2x%2x%2x", &r, &g, &b, &a) == 4;
    if (!ok) v.Fail("a colour \"#rrggbb\" or \"#rrggbbaa\"");
    out = {r / 255.f, g / 255.f, b / 255.f, a / 255.f};
    return;
  }
  if (!v.IsArray() || (v.Size() != 3 && v.Size() != 4)) v.Fail("a colour [r, g, b] or [r, g, b, a]");
  // List components are taken as they are, not divided by 255 like the hex form; a missing alpha
  // means opaque.
  out = {v[0].AsFloat(), v[1].AsFloat(), v[2].AsFloat(), v.Size() == 4 ? v[3].AsFloat() : 1.f};
}
// Works in two passes, because the slope out of a key needs the key after it. A list of four
// numbers is also accepted, as time, value, in tangent, out tangent.
void Read(Curve& out, const Value& v) {
  // [[time, value], ...] (linear between keys) or [{"time","value","in","out"}, ...]
  if (!v.IsArray()) v.Fail("a curve: a list of [time, value] keys");
  out.keys.clear();
  for (size_t i = 0; i < v.Size(); ++i) {
    Value k = v[i];
    Keyframe kf;
    if (k.IsArray() && (k.Size() == 2 || k.Size() == 4)) {
      kf.time = k[0].AsFloat();
      kf.value = k[1].AsFloat();
      if (k.Size() == 4) {
        kf.inTangent = k[2].AsFloat();
        kf.outTangent = k[3].AsFloat();
      }
    } else if (k.IsObject()) {
      kf.time = k.Get("time").AsFloat();
      kf.value = k.Get("value").AsFloat();
      if (k.Has("in")) kf.inTangent = k.Get("in").AsFloat();
      if (k.Has("out")) kf.outTangent = k.Get("out").AsFloat();
    } else {
      k.Fail("a key [time, value] or {\"time\", \"value\"}");
    }
    // Equal times pass, so two keys may share a time to form a step; only going backwards fails.
    if (!out.keys.empty() && kf.time < out.keys.back().time) k.Fail("keys in increasing time");
    out.keys.push_back(kf);
  }
  // Keys given as pairs are joined by straight lines.
  for (size_t i = 0; i < v.Size(); ++i) {
    // The first pass pushed one key per element, so index i means the same key in both lists. Keys
    // in the other forms keep the tangents they were given.
    if (!v[i].IsArray() || v[i].Size() != 2) continue;
    auto& k = out.keys[i];
    float in = 0, outT = 0;
    // The floor of 1e-6 avoids dividing by zero for keys at equal times. With keys [0, 0], [2, 1],
    // [3, 0] the middle one gets 0.5 in and -1 out.
    if (i > 0) in = (k.value - out.keys[i - 1].value) / std::max(1e-6f, k.time - out.keys[i - 1].time);
    if (i + 1 < out.keys.size())
      outT = (out.keys[i + 1].value - k.value) / std::max(1e-6f, out.keys[i + 1].time - k.time);
    // An end key has one neighbour and uses that slope on both sides; a lone key gets 0.
    k.inTangent = i > 0 ? in : outT;
    k.outTangent = i + 1 < out.keys.size() ? outT : in;
  }
}
// Null and the empty string both give an empty Prefab; any other name is checked before it is
// noted or stored.
void Read(Prefab& out, const Value& v) {
  if (v.IsNull()) {
    out = Prefab();
    return;
  }
  // Loaded on first use, so content may name templates that other content brings later.
  std::string name = v.AsString();
  if (name.empty()) {
    out = Prefab();
    return;
  }
  if (!IsPlainName(name))
    v.Fail("the name of a template (a plain name: no \"/\", \"\\\", \"..\" or control characters)");
  ContentSystem::Get().NoteTemplateName(name, v);
  out = Prefab(nullptr, name);
}

// Returns the enumerator's number, given either its name or the number itself. A type without
// registered names accepts any number but no names.
int ReadEnum(std::type_index type, const Value& v) {
  const EnumInfo* e = ContentSystem::Get().registry().FindEnum(type);
  if (!e) {
    if (v.IsNumber()) return v.AsInt();
    v.Fail("a number (the enumeration has no registered names)");
  }
  // Collected up front because both failures below list the allowed names.
  std::string names;
  for (auto& [n, val] : e->values) names += (names.empty() ? "" : ", ") + n;
  if (v.IsNumber()) {
    // A number is one of the registered values: anything else is no value of the type.
    int x = v.AsInt();
    for (auto& [n, val] : e->values)
      if (val == x) return val;
    v.Fail("one of the numbers of " + e->name + " (" + names + ")");
  }
  std::string s = v.AsString();
  for (auto& [n, val] : e->values)
    if (n == s) return val;
  v.Fail("one of " + e->name + ": " + names);
}

// A failed load is reported against the value that named the asset, so callers need not handle
// null.
Asset* ReadAsset(std::type_index type, const Value& v) {
  std::string name = v.AsString();
  Asset* a = ContentSystem::Get().LoadAsset(name, type);
  if (!a) {
    const TypeInfo* t = ContentSystem::Get().registry().Find(type);
    v.Fail("the name of a " + (t ? t->name : std::string("data asset")) + " in content/data");
  }
  return a;
}

// `self` must point to an object of exactly the type `type` names, since the field readers receive
// it untyped. The loop follows the keys present in the value, so fields left out keep what the
// object already held, and an unknown key fails instead of being ignored.
void ReadStruct(std::type_index type, void* self, const Value& v) {
  const TypeInfo* t = ContentSystem::Get().registry().Find(type);
  if (!t) v.Fail("a registered record type");
  if (!v.IsObject()) v.Fail("an object of " + t->name + " fields");
  for (const std::string& k : v.Keys()) {
    const FieldInfo* f = t->FindField(k);
    if (!f) v.Get(k).Fail("no such field in " + t->name + " (a field of " + t->name + ")");
    f->read(self, v.Get(k));
  }
}

// Passes `map` to each field that registered a remap function. Without a current runtime or its
// ContentSystem it uses the global registry, and unlike ReadStruct it leaves an unregistered type
// untouched instead of failing.
void RemapStruct(std::type_index type, void* self, const RefMap& map) {
  ContentSystem* cs = Runtime::Current() ? Runtime::Current()->GetSystem<ContentSystem>() : nullptr;
  const TypeInfo* t = cs ? cs->registry().Find(type) : Registry::Global().Find(type);
  if (!t) return;
  for (const FieldInfo& f : t->fields)
    if (f.remap) f.remap(self, map);
}

}  // namespace content
}  // namespace engine
