#pragma once
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <typeinfo>

namespace engine {

// dynamic_cast<T*>(p) for lookups made many times a frame (GetComponent and friends). The
// answer for each pair of dynamic type and T is kept: the runtime's cast walks the class
// tree and compares type names at every step, on every call. A pair's answer, and the
// offset to the T inside an object of that type, never change.
template <class T, class From>
T* FastCast(From* p) {
  static_assert(std::is_polymorphic_v<From>);
  if constexpr (std::is_base_of_v<std::remove_cv_t<T>, std::remove_cv_t<From>>) {
    return p;
  } else {
    if (!p) return nullptr;
    using Byte = std::conditional_t<std::is_const_v<From>, const char, char>;
    struct Entry {
      const std::type_info* type = nullptr;
      std::ptrdiff_t offset = 0;
      bool ok = false;
    };
    // A type looks in a few neighbouring places: an object's components are asked in turn,
    // and two of their types sharing one place would each undo the other's answer every time.
    constexpr std::size_t kSlots = 32, kWays = 4;
    static thread_local Entry memo[kSlots];
    const std::type_info* type = &typeid(*p);
    const auto key = reinterpret_cast<std::uintptr_t>(type);
    const std::size_t home = ((key >> 4) ^ (key >> 10)) & (kSlots - 1);
    Entry* slot = &memo[home];
    for (std::size_t w = 0; w < kWays; ++w) {
      Entry& e = memo[(home + w) & (kSlots - 1)];
      if (e.type == type) return e.ok ? reinterpret_cast<T*>(reinterpret_cast<Byte*>(p) + e.offset) : nullptr;
      if (!e.type) {
        slot = &e;
        break;
      }
    }
    T* t = dynamic_cast<T*>(p);
    slot->type = type;
    slot->ok = t != nullptr;
    slot->offset = t ? reinterpret_cast<Byte*>(t) - reinterpret_cast<Byte*>(p) : 0;
    return t;
  }
}

}  // namespace engine
