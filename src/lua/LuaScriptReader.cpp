#include "lua/LuaScriptReader.h"

#include <atomic>
#include <memory>
#include <string>
#include <utility>

#include "assets/LuaStringBuffer.h"
#include "assets/ResourceManager.h"
#include "core/AppConst.h"
#include "engine/Console.h"
#include "engine/Errors.h"
#include "engine/assets/BackgroundWorker.h"

namespace HarlGame {

namespace {

// One read on the background worker: the archive goes in, the decoded scripts come out.
class ArchiveDecodeJob {
 public:
  bool IsDone() const { return m_done.load(std::memory_order_acquire); }
  // The worker wakes the main thread after the job: the scripts are taken between frames.
  bool PollableBetweenFrames() const { return true; }
  void Finish(DecodedScripts result) {
    m_result = std::move(result);
    m_done.store(true, std::memory_order_release);
  }
  // Main thread, once done.
  DecodedScripts Take() { return std::move(m_result); }

 private:
  std::atomic<bool> m_done{false};
  DecodedScripts m_result;  // written by the worker before m_done, read after it
};

}  // namespace

Engine::Routine LuaScriptReader::InitReader() {
  // The same path for the request and the unload, whatever a script sets meanwhile.
  const std::string path = tarFileName;
  const auto request = ResourceManager::instance()->LoadTextAssetAsync(path);
  co_await request;
  std::shared_ptr<LuaStringBuffer> asset = request->asset();
  if (asset == nullptr) {
    Engine::Console::Log("Init Script Bytes Read failed!");
    co_await Engine::NextFrame{};
  } else {
    // The worker gets its own copies of everything it uses: the bytes and the cipher texts.
    const ScriptArchiveCipher cipher = Cipher();
    const auto job = std::make_shared<ArchiveDecodeJob>();
    Engine::BackgroundWorker::Post([job, archive = std::move(asset->buffer), enabled = cipher.enabled,
                                    key = std::string(cipher.key),
                                    sign = std::string(cipher.sign)]() mutable {
      job->Finish(DecodeScriptArchive(std::move(archive), {enabled, key, sign}));
    });
    asset.reset();
    co_await job;
    StoreScripts(job->Take(), luaDict_);
  }
  ResourceManager::instance()->UnloadRes(path, 1, false);
}

bool LuaScriptReader::HasFile(const std::string& fileName) {
  return luaDict_.contains(fileName);
}

const ScriptBytes& LuaScriptReader::GetData(const std::string& fileName) {
  const auto it = luaDict_.find(fileName);
  if (it == luaDict_.end()) {
    throw Engine::OutOfRangeError("LuaScriptReader.GetData: no script \"" + fileName + "\" in the archive");
  }
  return it->second;
}

void LuaScriptReader::LoadFromBytes(std::span<const std::uint8_t> archive) {
  ReadScriptArchive(archive, Cipher(), luaDict_);
}

ScriptArchiveCipher LuaScriptReader::Cipher() {
  return {AppConst::IsScriptEncrypt, AppConst::xxteaKey, AppConst::xxteaSign};
}

}  // namespace HarlGame
