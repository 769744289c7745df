#include "lua/LuaScriptReader.h"

#include <memory>

#include "assets/LuaStringBuffer.h"
#include "assets/ResourceManager.h"
#include "core/AppConst.h"
#include "engine/Console.h"
#include "engine/Errors.h"

namespace HarlGame {

Engine::Routine LuaScriptReader::InitReader() {
  // The same path for the request and the unload, whatever a script sets meanwhile.
  const std::string path = tarFileName;
  const auto request = ResourceManager::instance()->LoadTextAssetAsync(path);
  co_await request;
  const std::shared_ptr<LuaStringBuffer> asset = request->asset();
  if (!ReadLoadedAsset(asset.get())) co_await Engine::NextFrame{};
  ResourceManager::instance()->UnloadRes(path, 1, false);
}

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

bool LuaScriptReader::ReadLoadedAsset(const LuaStringBuffer* asset) {
  if (asset == nullptr) {
    Engine::Console::Log("Init Script Bytes Read failed!");
    return false;
  }
  LoadFromBytes(asset->buffer);
  return true;
}

}  // namespace HarlGame
