#include "lua/LuaScriptReader.h"

#include "core/AppConst.h"
#include "engine/Console.h"
#include "engine/Errors.h"

namespace HarlGame {

bool LuaScriptReader::HasFile(const std::string& fileName) {
  return luaDict_.contains(fileName);
}

const std::vector<std::uint8_t>& LuaScriptReader::GetData(const std::string& fileName) {
  const auto it = luaDict_.find(fileName);
  if (it == luaDict_.end()) {
    throw Engine::OutOfRangeError("LuaScriptReader.GetData: no script \"" + fileName + "\" in the archive");
  }
  return it->second;
}

void LuaScriptReader::LoadFromBytes(std::span<const std::uint8_t> archive) {
  ReadScriptArchive(archive, {AppConst::IsScriptEncrypt, AppConst::xxteaKey, AppConst::xxteaSign}, luaDict_);
}

bool LuaScriptReader::LoadFromAsset(const std::vector<std::uint8_t>* assetBytes) {
  if (assetBytes == nullptr) {
    Engine::Console::Log("Init Script Bytes Read failed!");
    return false;
  }
  LoadFromBytes(*assetBytes);
  return true;
}

}  // namespace HarlGame
