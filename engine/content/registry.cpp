#include "engine/content/registry.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "engine/content/content_system.h"
#include "engine/core/log.h"

namespace engine {

Registry& Registry::Global() {
  static Registry r;
  return r;
}

TypeInfo& Registry::Add(const std::string& name, std::type_index type, TypeInfo::Kind kind) {
  // A second registration would silently replace the first one's fields, so the result
  // would depend on which folder registered last.
  // One type may be registered under a second name (an alias); a name only once.
  if (byName_.count(name)) throw std::logic_error("type registered twice: " + name);
  auto info = std::make_unique<TypeInfo>();
  info->name = name;
  info->kind = kind;
  info->type = type;
  TypeInfo* raw = info.get();
  types_.push_back(std::move(info));
  byName_[name] = raw;
  byType_[type] = raw;
  return *raw;
}

const TypeInfo* Registry::Find(const std::string& name) const {
  auto it = byName_.find(name);
  return it == byName_.end() ? nullptr : it->second;
}
const TypeInfo* Registry::Find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}
const EnumInfo* Registry::FindEnum(std::type_index type) const {
  auto it = enums_.find(type);
  return it == enums_.end() ? nullptr : &it->second;
}

const FieldInfo* TypeInfo::FindField(const std::string& n) const {
  // Later entries (a derived type's own) win over inherited ones of the same name.
  for (auto it = fields.rbegin(); it != fields.rend(); ++it)
    if (it->name == n) return &*it;
  return nullptr;
}
const MethodInfo* TypeInfo::FindMethod(const std::string& n) const {
  for (auto it = methods.rbegin(); it != methods.rend(); ++it)
    if (it->name == n) return &*it;
  return nullptr;
}

}  // namespace engine
