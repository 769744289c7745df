/*
 * Turns the type names of the C++ runtime into readable ones: both public functions demangle
 * first, then one replaces the "::" separators with dots and the other cuts off the namespace.
 */
#include "core/TypeName.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace HarlGame::Core {

namespace {
std::string Demangled(const std::type_info& type) {
  int status = 0;
  // The demangler returns malloc'ed memory, hence std::free as the deleter; if it fails, the raw
  // name is used.
  std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status),
                                              std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}
}  // namespace

std::string FullTypeName(const std::type_info& type) {
  const std::string name = Demangled(type);
  std::string dotted;
  dotted.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name.compare(i, 2, "::") == 0) {
      dotted += '.';
      ++i;
    } else {
      dotted += name[i];
    }
  }
  return dotted;
}

std::string ShortTypeName(const std::type_info& type) {
  const std::string full = Demangled(type);
  // Template arguments may hold "::" too; the short name is what follows the last "::" before any '<'.
  const auto angle = full.find('<');
  // "A::B<C::D>" gives "B<C::D>". Without a '<', angle is npos and the whole name is searched.
  const auto cut = full.rfind("::", angle);
  return cut == std::string::npos ? full : full.substr(cut + 2);
}

}  // namespace HarlGame::Core
