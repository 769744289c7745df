// The bundle table: opening, dependencies, reference counts, the per-frame step, queries and dumps. The
// initialisation tasks and the asset-load requests are in AssetBundleManagerRequests.cpp.
#include "assets/AssetBundleManager.h"

#include <fmt/format.h>

#include "assets/Utility.h"
#include "engine/Application.h"
#include "engine/Console.h"
#include "engine/Errors.h"

namespace HarlGame::AssetBundles {

namespace {

const char* BoolText(bool value) {
  return value ? "True" : "False";
}

std::string PlatformFolder(const std::string& root) {
  return root + "/" + Utility::GetPlatformName().value_or("") + "/";
}

// Moves the manager's use from the manifest in `slot` to `manifest`.
void KeepManifest(Engine::Handle<Engine::AssetBundleManifest>& slot, Engine::AssetBundleManifest* manifest) {
  if (manifest != nullptr) manifest->Retain();
  if (Engine::AssetBundleManifest* previous = slot.Get()) previous->Release();
  slot = manifest;
}

}  // namespace

// --- logging ---

void AssetBundleManager::Log(LogType logType, std::string_view text) {
  if (logType == LogType::Error) {
    Engine::Console::Error(fmt::format("[AssetBundleManager] {}", text));
    return;
  }
  if (!DebugVisible()) return;
  const std::string line = fmt::format("[AssetBundleManager] {}", text);
  if (logType == LogType::Warning) {
    Engine::Console::Warning(line);
  } else {
    Engine::Console::Log(line);
  }
}

// --- set-up and queries ---

AssetBundleManager& AssetBundleManager::GetInstance() {
  if (!instance_) instance_.reset(new AssetBundleManager());
  return *instance_;
}

void AssetBundleManager::InitExternalAssetBundlePath() {
  m_ExternalPath = PlatformFolder(Engine::Application::persistentDataPath());
}

void AssetBundleManager::InitInnerAssetBundlePath() {
  m_InnerPath = PlatformFolder(Engine::Application::streamingAssetsPath());
}

const std::string& AssetBundleManager::GetExternalAssetBundlePath() {
  return m_ExternalPath;
}
const std::string& AssetBundleManager::GetInnerAssetBundlePath() {
  return m_InnerPath;
}

Engine::Handle<Engine::AssetBundleManifest> AssetBundleManager::AssetBundleManifestObject() {
  return m_ExternalAssetBundleManifest;
}

void AssetBundleManager::SetAssetBundleManifestObject(Engine::AssetBundleManifest* manifest) {
  KeepManifest(m_ExternalAssetBundleManifest, manifest);
}

Engine::Handle<Engine::AssetBundleManifest> AssetBundleManager::InnerAssetBundleManifestObject() {
  return m_InnerAssetBundleManifest;
}

void AssetBundleManager::SetInnerAssetBundleManifestObject(Engine::AssetBundleManifest* manifest) {
  KeepManifest(m_InnerAssetBundleManifest, manifest);
}

const Engine::AssetBundleManifest* AssetBundleManager::ManifestInUse() {
  if (auto* external = m_ExternalAssetBundleManifest.Get()) return external;
  return m_InnerAssetBundleManifest.Get();
}

bool AssetBundleManager::HasNoManifest() {
  return ManifestInUse() == nullptr;
}
bool AssetBundleManager::HasNoMD5Info() {
  return !m_ExternalABMD5Info && !m_InnerABMD5Info;
}

Engine::Hash128 AssetBundleManager::GetAssetBundleHash(const std::string& abName) {
  const auto* manifest = ManifestInUse();
  if (manifest == nullptr) {
    throw Engine::InvalidOperationError("GetAssetBundleHash(" + abName + "): no bundle manifest is loaded");
  }
  return manifest->GetAssetBundleHash(abName);
}

std::string AssetBundleManager::GetAssetBundleMD5(const std::string& abName) {
  const auto& list = m_ExternalABMD5Info ? m_ExternalABMD5Info : m_InnerABMD5Info;
  if (!list)
    throw Engine::InvalidOperationError("GetAssetBundleMD5(" + abName + "): no checksum list is loaded");
  return list->GetAssetBundleMD5(abName);
}

bool AssetBundleManager::OpensFromInnerFolder(const std::string& assetBundleName) {
  if (!m_ExternalABMD5Info) return true;
  const std::string inner =
      m_InnerABMD5Info ? m_InnerABMD5Info->GetAssetBundleMD5(assetBundleName) : std::string();
  return m_ExternalABMD5Info->GetAssetBundleMD5(assetBundleName) == inner;
}

std::string AssetBundleManager::RemapVariantName(const std::string& assetBundleName) {
  return assetBundleName;
}

// --- opening ---

void AssetBundleManager::LoadAssetBundleAsync(const std::string& assetBundleName,
                                              bool isLoadingAssetBundleManifest, bool isInnerManifest) {
  if (!isLoadingAssetBundleManifest) {
    if (HasNoManifest()) {
      Log(LogType::Error, "Please initialize AssetBundleManifest by calling AssetBundleManager.Initialize()");
      return;
    }
    if (HasNoMD5Info()) {
      Log(LogType::Error, "Please initialize AssetbundleMD5Info by calling AssetBundleManager.Initialize()");
      return;
    }
  }
  const bool already =
      LoadAssetBundleInternal(assetBundleName, isLoadingAssetBundleManifest, isInnerManifest);
  if (DebugVisible()) {
    Log(LogType::Debug, "Loading Asset Bundle " +
                            std::string(isLoadingAssetBundleManifest ? "Manifest: " : ": ") +
                            assetBundleName + " already process:" + BoolText(already));
  }
  // Also when the bundle was open already: each load holds one reference on each dependency.
  if (!isLoadingAssetBundleManifest) LoadDependencies(assetBundleName, false);
}

bool AssetBundleManager::LoadAssetBundleInternal(const std::string& assetBundleName,
                                                 bool isLoadingAssetBundleManifest, bool isInnerManifest) {
  std::shared_ptr<AssetBundleInfo> info;
  if (m_LoadAssetBundleInfos.TryGetValue(assetBundleName, info)) {
    ++info->m_ReferencedCount;
    return true;
  }
  m_LoadAssetBundleInfos.Add(assetBundleName, std::make_shared<AssetBundleInfo>(assetBundleName));
  if (m_LoadingAssetBundles.ContainsKey(assetBundleName)) {
    // Released to zero and loaded again before the earlier open finished: that open fills the new record.
    Log(LogType::Error, fmt::format("{0} None Bundle Info But In AssetBundleLoads Dict!!!", assetBundleName));
    return true;
  }

  std::shared_ptr<Engine::AssetBundleCreateRequest> request;
  if (isLoadingAssetBundleManifest) {
    request = Engine::AssetBundle::LoadFromFileAsync((isInnerManifest ? m_InnerPath : m_ExternalPath) +
                                                     assetBundleName);
  } else {
    if (HasNoManifest()) {
      Log(LogType::Error, fmt::format("{0} None External or Inner Manifest!!!", assetBundleName));
      return true;
    }
    if (HasNoMD5Info()) {
      Log(LogType::Error, fmt::format("{0} None External or Inner MD5Info!!!", assetBundleName));
      return true;
    }
    const bool inner = OpensFromInnerFolder(assetBundleName);
    const std::string path = (inner ? m_InnerPath : m_ExternalPath) + assetBundleName;
    const auto offset = static_cast<std::uint64_t>(Utility::GetAssetBundlesOffset(assetBundleName));
    if (DebugVisible()) {
      Log(LogType::Debug,
          (inner ? "LoadFromFileAsync inner loading " : "LoadFromFileAsync extern loading ") + path);
    }
    request = Engine::AssetBundle::LoadFromFileAsync(path, offset);
  }
  if (request) m_LoadingAssetBundles.Add(assetBundleName, std::move(request));
  m_LoadAssetBundleErrors.Remove(assetBundleName);
  return false;
}

void AssetBundleManager::LoadDependencies(const std::string& assetBundleName, bool isSync) {
  const auto* manifest = ManifestInUse();
  if (manifest == nullptr) {
    Log(LogType::Error, "Please initialize AssetBundleManifest by calling AssetBundleManager.Initialize()");
    return;
  }
  std::vector<std::string> dependencies = manifest->GetAllDependencies(assetBundleName);
  if (dependencies.empty()) return;
  for (auto& dependency : dependencies) dependency = RemapVariantName(dependency);
  // The first list recorded stays until the record goes.
  if (!m_Dependencies.ContainsKey(assetBundleName)) m_Dependencies.Add(assetBundleName, dependencies);
  // The manifest's list is already complete (direct and indirect), so each entry is opened or counted
  // without its own list: following it again would count an indirect dependency once more than an unload
  // gives back, and that bundle would never close.
  for (const auto& dependency : dependencies) {
    if (isSync) {
      LoadAssetBundleSyncInternal(dependency);
    } else {
      LoadAssetBundleInternal(dependency, false, false);
    }
  }
}

Engine::Handle<Engine::AssetBundle> AssetBundleManager::LoadAssetBundleSync(
    const std::string& assetBundleName) {
  LoadDependencies(assetBundleName, true);
  return LoadAssetBundleSyncInternal(assetBundleName);
}

Engine::Handle<Engine::AssetBundle> AssetBundleManager::LoadAssetBundleSyncInternal(
    const std::string& assetBundleName) {
  std::shared_ptr<AssetBundleInfo> info;
  if (m_LoadAssetBundleInfos.TryGetValue(assetBundleName, info)) {
    ++info->m_ReferencedCount;
    return info->m_AssetBundle;
  }
  info = std::make_shared<AssetBundleInfo>(assetBundleName);
  m_LoadAssetBundleInfos.Add(assetBundleName, info);
  if (HasNoManifest())
    Log(LogType::Error, fmt::format("{0} None External or Inner Manifest!!!", assetBundleName));
  if (HasNoMD5Info())
    Log(LogType::Error, fmt::format("{0} None External or Inner MD5Info!!!", assetBundleName));

  const bool inner = OpensFromInnerFolder(assetBundleName);
  const std::string path = (inner ? m_InnerPath : m_ExternalPath) + assetBundleName;
  const auto offset = static_cast<std::uint64_t>(Utility::GetAssetBundlesOffset(assetBundleName));
  if (DebugVisible()) {
    Log(LogType::Debug,
        (inner ? "LoadAssetBundleSync inner loading " : "LoadAssetBundleSync extern loading ") + path);
  }
  info->m_AssetBundle = Engine::AssetBundle::LoadFromFile(path, offset);
  return info->m_AssetBundle;
}

Engine::Handle<Engine::AssetBundle> AssetBundleManager::GetLoadedAssetBundle(
    const std::string& assetBundleName, std::optional<std::string>& error) {
  error.reset();
  std::string recorded;
  if (m_LoadAssetBundleErrors.TryGetValue(assetBundleName, recorded)) {
    Log(LogType::Error, recorded);
    error = std::move(recorded);
    return {};
  }
  std::shared_ptr<AssetBundleInfo> info;
  if (!m_LoadAssetBundleInfos.TryGetValue(assetBundleName, info)) {
    error = "Can't Find AssetBundleName:" + assetBundleName +
            " In LoadAssetBundleInfos May be a bug or unloaded!!!";
    Log(LogType::Error, *error);
    return {};
  }
  if (!info->m_AssetBundle) {
    if (m_LoadingAssetBundles.ContainsKey(assetBundleName)) return {};
    error = "AssetBundle:" + assetBundleName + " not async open list";
    Log(LogType::Error, *error);
    return {};
  }
  if (m_Dependencies.ContainsKey(assetBundleName)) {
    for (const auto& dependency : m_Dependencies[assetBundleName]) {
      if (m_LoadAssetBundleErrors.TryGetValue(dependency, recorded)) {
        error = fmt::format("{}Loaded But it's dependency:{} Load Error:{}", assetBundleName, dependency,
                            recorded);
        Log(LogType::Error, *error);
        return info->m_AssetBundle;
      }
      std::shared_ptr<AssetBundleInfo> dependencyInfo;
      if (!m_LoadAssetBundleInfos.TryGetValue(dependency, dependencyInfo)) {
        error = fmt::format("{} Can't Find dependency:{} In LoadAssetBundleInfos Must be a bug!!!",
                            assetBundleName, dependency);
        Log(LogType::Error, *error);
        return info->m_AssetBundle;
      }
      if (!dependencyInfo->m_AssetBundle) return {};
    }
  }
  return info->m_AssetBundle;
}

// --- closing ---

void AssetBundleManager::UnloadAssetBundle(const std::string& assetBundleName, bool unloadAllLoadedObjects) {
  if (DebugVisible()) {
    Log(LogType::Debug, fmt::format("{0} assetbundle(s) in memory before unloading {1}",
                                    m_LoadAssetBundleInfos.Count(), assetBundleName));
  }
  UnloadDependencies(assetBundleName, unloadAllLoadedObjects);
  UnloadAssetBundleInternal(assetBundleName, unloadAllLoadedObjects);
  if (DebugVisible()) {
    Log(LogType::Debug, fmt::format("{0} assetbundle(s) in memory after unloading {1}",
                                    m_LoadAssetBundleInfos.Count(), assetBundleName));
  }
}

void AssetBundleManager::UnloadDependencies(const std::string& assetBundleName, bool unloadAllLoadedObjects) {
  if (!m_Dependencies.ContainsKey(assetBundleName)) return;
  // A copy: releasing a dependency to zero may remove entries of the table.
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
  const std::vector<std::string> dependencies = m_Dependencies[assetBundleName];
  for (const auto& dependency : dependencies) UnloadAssetBundleInternal(dependency, unloadAllLoadedObjects);
}

void AssetBundleManager::UnloadAssetBundleInternal(const std::string& assetBundleName,
                                                   bool unloadAllLoadedObjects) {
  std::shared_ptr<AssetBundleInfo> info;
  if (!m_LoadAssetBundleInfos.TryGetValue(assetBundleName, info)) return;
  if (--info->m_ReferencedCount > 0) return;
  if (Engine::AssetBundle* bundle = info->m_AssetBundle.Get()) {
    bundle->Unload(unloadAllLoadedObjects);
    info->m_AssetBundle = nullptr;
  }
  m_LoadAssetBundleInfos.Remove(assetBundleName);
  m_Dependencies.Remove(assetBundleName);
  if (DebugVisible()) Log(LogType::Debug, assetBundleName + " has been unloaded successfully");
}

// --- synchronous asset loads ---

Engine::Handle<Engine::Object> AssetBundleManager::LoadMainAssetSync(const std::string& assetBundleName,
                                                                     const std::string& assetName) {
  Engine::AssetBundle* bundle = LoadAssetBundleSync(assetBundleName).Get();
  if (bundle == nullptr) {
    throw Engine::InvalidOperationError("LoadMainAssetSync(" + assetBundleName + ", " + assetName +
                                        "): the bundle is not open");
  }
  return bundle->LoadAsset(assetName);
}

std::vector<Engine::Handle<Engine::Object>> AssetBundleManager::LoadAllAssetSync(
    const std::string& assetBundleName, const std::string& /*assetName*/) {
  Engine::AssetBundle* bundle = LoadAssetBundleSync(assetBundleName).Get();
  if (bundle == nullptr) {
    throw Engine::InvalidOperationError("LoadAllAssetSync(" + assetBundleName + "): the bundle is not open");
  }
  std::vector<Engine::Handle<Engine::Object>> objects;
  for (Engine::Object* object : bundle->LoadAllAssets()) objects.emplace_back(object);
  return objects;
}

// --- per frame ---

void AssetBundleManager::Update() {
  // By index, and the name copied once an open is done: a console listener reached from a log line may
  // start another open, which appends to the table (the values themselves stay in place).
  for (int i = 0; i < m_LoadingAssetBundles.Count(); ++i) {
    const auto& request = m_LoadingAssetBundles.GetValue(i);
    if (!request->IsDone()) continue;
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): a copy, see above
    const std::string name = m_LoadingAssetBundles.GetKey(i);
    Engine::AssetBundle* bundle = request->assetBundle();
    if (bundle == nullptr) {
      std::string error = fmt::format("{0} is not a valid asset bundle. for asyncload", name);
      m_LoadAssetBundleErrors.Set(name, error);
      m_KeysToRemove.push_back(name);
      Log(LogType::Error, error);
      continue;
    }
    std::shared_ptr<AssetBundleInfo> info;
    if (m_LoadAssetBundleInfos.TryGetValue(name, info)) {
      info->m_AssetBundle = bundle;
    } else {
      std::string error = fmt::format("assetbundle {0} is already unload before load ok.", name);
      m_LoadAssetBundleErrors.Set(name, error);
      bundle->Unload(false);
      Log(LogType::Error, error);
    }
    m_KeysToRemove.push_back(name);
  }
  for (const auto& name : m_KeysToRemove) m_LoadingAssetBundles.Remove(name);
  m_KeysToRemove.clear();

  // Last to first, as each operation's step returns whether it stays; operations appended by a step lie
  // beyond `count` and wait for the next frame. The list is compacted once afterwards.
  const std::size_t count = m_InProgressOperations.size();
  m_KeepOperation.assign(count, true);
  for (std::size_t i = count; i-- > 0;) {
    // The list owns the operation for the whole pass; a step may only append to it.
    AssetBundleLoadOperation* operation = m_InProgressOperations[i].get();
    m_KeepOperation[i] = operation->Update();
  }
  std::size_t kept = 0;
  for (std::size_t i = 0; i < m_InProgressOperations.size(); ++i) {
    if (i < count && !m_KeepOperation[i]) continue;
    if (kept != i) m_InProgressOperations[kept] = std::move(m_InProgressOperations[i]);
    ++kept;
  }
  m_InProgressOperations.resize(kept);
}

// --- diagnostics ---

void AssetBundleManager::DumpAssetBundleInfo() {
  if (!DebugVisible()) return;
  std::string text = fmt::format("============= DumpAssetBundleInfo, count {0} =============\n",
                                 m_LoadAssetBundleInfos.Count());
  for (const auto& name : m_LoadAssetBundleInfos.Keys()) {
    const auto& info = m_LoadAssetBundleInfos[name];
    text += fmt::format("info: {0},{1},{2}\n", name, BoolText(static_cast<bool>(info->m_AssetBundle)),
                        info->m_ReferencedCount);
  }
  text += fmt::format("============= DependencyInfo, count {0} =============\n", m_Dependencies.Count());
  for (const auto& name : m_Dependencies.Keys()) {
    text += fmt::format("depend:{0}:\n", name);
    for (const auto& dependency : m_Dependencies[name]) text += fmt::format("        {0}\n", dependency);
  }
  text +=
      fmt::format("============= AsyncLoadFile, count {0} =============\n", m_LoadingAssetBundles.Count());
  for (const auto& name : m_LoadingAssetBundles.Keys()) {
    text += fmt::format("asyncload:{0},{1}\n", name, BoolText(m_LoadingAssetBundles[name]->IsDone()));
  }
  text += "============= DumpAssetBundleInfo End =============";
  Log(LogType::Debug, text);
}

void AssetBundleManager::DumpAssetBundleInfoByName(const std::string& abName) {
  if (!DebugVisible()) return;
  auto infoLine = [](const char* format, const std::string& name) {
    std::shared_ptr<AssetBundleInfo> info;
    if (!m_LoadAssetBundleInfos.TryGetValue(name, info)) return std::string();
    return fmt::format(fmt::runtime(format), name, BoolText(static_cast<bool>(info->m_AssetBundle)),
                       info->m_ReferencedCount);
  };
  std::string text = fmt::format("============= DumpAssetBundleInfo:{0} Begin =============\n", abName);
  const std::string info = infoLine("Info: {0}, {1}, {2}", abName);
  text += info.empty() ? fmt::format("======== Not Contail Assetbundle:{0} in Load Infos", abName) : info;
  text += "\n";
  if (m_Dependencies.ContainsKey(abName)) {
    text += fmt::format("============= DependInfo:{0} =============\n", abName);
    for (const auto& dependency : m_Dependencies[abName]) {
      const std::string line = infoLine("DP Info: {0}, {1}, {2}", dependency);
      text += line.empty() ? fmt::format("======== DP Not Contail Assetbundle:{0} in Load Infos", dependency)
                           : line;
      text += "\n";
    }
  } else {
    text += fmt::format("======== Assetbundle:{0} has no dependence\n", abName);
  }
  text += fmt::format("============= DumpAssetBundleInfo:{0} End =============", abName);
  Log(LogType::Debug, text);
}

const HarlDictionary<std::string, std::shared_ptr<AssetBundleInfo>>&
AssetBundleManager::LoadAssetBundleInfos() {
  return m_LoadAssetBundleInfos;
}

const HarlDictionary<std::string, std::shared_ptr<Engine::AssetBundleCreateRequest>>&
AssetBundleManager::LoadingAssetBundles() {
  return m_LoadingAssetBundles;
}

const HarlDictionary<std::string, std::string>& AssetBundleManager::LoadAssetBundleErrors() {
  return m_LoadAssetBundleErrors;
}

const HarlDictionary<std::string, std::vector<std::string>>& AssetBundleManager::Dependencies() {
  return m_Dependencies;
}

std::size_t AssetBundleManager::InProgressOperationCount() {
  return m_InProgressOperations.size();
}

void AssetBundleManager::ResetForTests() {
  instance_.reset();
  m_LogMode = LogMode::NoDebug;
  m_ExternalABMD5Info.reset();
  m_InnerABMD5Info.reset();
  KeepManifest(m_ExternalAssetBundleManifest, nullptr);
  KeepManifest(m_InnerAssetBundleManifest, nullptr);
  m_ExternalPath.clear();
  m_InnerPath.clear();
  m_KeysToRemove.clear();
  m_LoadAssetBundleInfos.Clear();
  m_LoadingAssetBundles.Clear();
  m_LoadAssetBundleErrors.Clear();
  m_InProgressOperations.clear();
  m_Dependencies.Clear();
}

}  // namespace HarlGame::AssetBundles
