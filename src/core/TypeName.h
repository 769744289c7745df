#pragma once
// Readable type names for messages and object names: "HarlGame.GameApp" (full, with dots) and "GameApp"
// (short, without namespace).
#include <string>
#include <typeinfo>

namespace HarlGame::Core {

std::string FullTypeName(const std::type_info& type);
std::string ShortTypeName(const std::type_info& type);

template <class T>
const std::string& FullTypeNameOf() {
  static const std::string name = FullTypeName(typeid(T));
  return name;
}

}  // namespace HarlGame::Core
