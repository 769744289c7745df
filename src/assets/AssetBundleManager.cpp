// The bundle table: opening, dependencies, reference counts, the per-frame step, queries and dumps. The
// initialisation tasks and the asset-load requests are in AssetBundleManagerRequests.cpp.
#include "assets/AssetBundleManager.h"

#include <fmt/format.h>

#include "assets/Utility.h"
#include "core/BehaviourSingleton.h"
#include "engine/Application.h"
#include "engine/Console.h"
#include "engine/Errors.h"

namespace HarlGame::AssetBundles {

namespace {

// Gives the text by hand because the log lines and dumps print truth values as "True" and "False",
// not as the lowercase words fmt would give.
const char* BoolText(bool value) {
  return value ? "True" : "False";
}

// The trailing slash lets the opening code append a bundle name directly. Without a platform name
// the folder part is empty, so root "/data" gives "/data//".
std::string PlatformFolder(const std::string& root) {
  return root + "/" + Utility::GetPlatformName().value_or("") + "/";
}

// Moves the manager's use from the manifest in `slot` to `manifest`.
void KeepManifest(Engine::Handle<Engine::AssetBundleManifest>& slot, Engine::AssetBundleManifest* manifest) {
  // Retain comes before Release so that setting the manifest already in the slot cannot drop its
  // use count to zero in between. A null manifest just gives up the previous use.
  if (manifest != nullptr) manifest->Retain();
  if (Engine::AssetBundleManifest* previous = slot.Get()) previous->Release();
  slot = manifest;
}

}  // namespace

// --- logging ---

void AssetBundleManager::Log(LogType logType, std::string_view text) {
  // Errors are written before the mode is looked at, so no LogMode silences them. The other types
  // need All, which means JustErrors and NoDebug behave alike here.
  if (logType == LogType::Error) {
    Engine::Console::Error(fmt::format("[AssetBundleManager] {}", text));
    return;
  }
  // Leaving before the format call spares its cost. Callers that build longer texts test
  // DebugVisible() themselves for the same reason.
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
  // The constructor is protected, so std::make_unique could not reach it; the member function
  // calls new itself and hands the object to the unique_ptr at once.
  if (!instance_) instance_.reset(new AssetBundleManager());
  return *instance_;
}

void AssetBundleManager::InitExternalAssetBundlePath() {
  m_ExternalPath = PlatformFolder(Engine::Application::persistentDataPath());
}

void AssetBundleManager::InitInnerAssetBundlePath() {
  m_InnerPath = PlatformFolder(Engine::Application::streamingAssetsPath());
}

// Refers to the static string itself, so a later InitExternalAssetBundlePath or Forget changes
// what a kept reference shows.
const std::string& AssetBundleManager::GetExternalAssetBundlePath() {
  return m_ExternalPath;
}
const std::string& AssetBundleManager::GetInnerAssetBundlePath() {
  return m_InnerPath;
}

Engine::Handle<Engine::AssetBundleManifest> AssetBundleManager::AssetBundleManifestObject() {
  return m_ExternalAssetBundleManifest;
}

// Goes through KeepManifest so that the use count moves together with the handle; assigning the
// slot directly would leave the old manifest retained and the new one not.
void AssetBundleManager::SetAssetBundleManifestObject(Engine::AssetBundleManifest* manifest) {
  KeepManifest(m_ExternalAssetBundleManifest, manifest);
}

Engine::Handle<Engine::AssetBundleManifest> AssetBundleManager::InnerAssetBundleManifestObject() {
  return m_InnerAssetBundleManifest;
}

void AssetBundleManager::SetInnerAssetBundleManifestObject(Engine::AssetBundleManifest* manifest) {
  KeepManifest(m_InnerAssetBundleManifest, manifest);
}

// The choice is made for the whole manifest, not per bundle: while the external one resolves, a
// name it lacks is not looked up in the inner one.
const Engine::AssetBundleManifest* AssetBundleManager::ManifestInUse() {
  if (auto* external = m_ExternalAssetBundleManifest.Get()) return external;
  return m_InnerAssetBundleManifest.Get();
}

bool AssetBundleManager::HasNoManifest() {
  return ManifestInUse() == nullptr;
}
// One list is enough, because OpensFromInnerFolder copes with either of them being absent.
bool AssetBundleManager::HasNoMD5Info() {
  return !m_ExternalABMD5Info && !m_InnerABMD5Info;
}

// The manifest is fetched once and tested before use, so a call made too early raises an error
// that names the bundle instead of dereferencing null.
Engine::Hash128 AssetBundleManager::GetAssetBundleHash(const std::string& abName) {
  const auto* manifest = ManifestInUse();
  if (manifest == nullptr) {
    throw Engine::InvalidOperationError("GetAssetBundleHash(" + abName + "): no bundle manifest is loaded");
  }
  return manifest->GetAssetBundleHash(abName);
}

std::string AssetBundleManager::GetAssetBundleMD5(const std::string& abName) {
  // Both operands are lvalues of the same type, so this binds a reference to one of the two static
  // pointers without copying it. The fallback depends on the list being present, not on its having
  // an entry for this bundle.
  const auto& list = m_ExternalABMD5Info ? m_ExternalABMD5Info : m_InnerABMD5Info;
  if (!list)
    throw Engine::InvalidOperationError("GetAssetBundleMD5(" + abName + "): no checksum list is loaded");
  return list->GetAssetBundleMD5(abName);
}

// Compares the checksum texts of the two lists. With "a1" in both, the shipped copy is used; with
// "b2" external and "a1" inner, the downloaded one is; with "a1" external and no inner list, the
// external one again.
bool AssetBundleManager::OpensFromInnerFolder(const std::string& assetBundleName) {
  // Without an external list there is nothing newer to compare with, so the bundle comes from the
  // application's own folder.
  if (!m_ExternalABMD5Info) return true;
  const std::string inner =
      m_InnerABMD5Info ? m_InnerABMD5Info->GetAssetBundleMD5(assetBundleName) : std::string();
  return m_ExternalABMD5Info->GetAssetBundleMD5(assetBundleName) == inner;
}

// LoadDependencies passes its names through here before it opens, counts and records them, so all
// three use the same spelling.
std::string AssetBundleManager::RemapVariantName(const std::string& assetBundleName) {
  return assetBundleName;
}

// --- opening ---

void AssetBundleManager::LoadAssetBundleAsync(const std::string& assetBundleName,
                                              bool isLoadingAssetBundleManifest, bool isInnerManifest) {
  // A manifest bundle skips both checks, since it has to open before any manifest exists. For
  // ordinary bundles they come before the table is touched, so a refused load takes no reference
  // and leaves no record.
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
  // The bundle's own record is made first here, unlike in LoadAssetBundleSync, so it already holds
  // loads when RecordDependencies looks for it below.
  const bool already =
      LoadAssetBundleInternal(assetBundleName, isLoadingAssetBundleManifest, isInnerManifest);
  if (DebugVisible()) {
    // For a first load of "ui" this reads "Loading Asset Bundle : ui already process:False"; for a
    // manifest bundle "Manifest: " takes the place of the lone colon.
    Log(LogType::Debug, "Loading Asset Bundle " +
                            std::string(isLoadingAssetBundleManifest ? "Manifest: " : ": ") +
                            assetBundleName + " already process:" + BoolText(already));
  }
  // Also when the bundle was open already: each load holds one reference on each dependency.
  if (!isLoadingAssetBundleManifest)
    RecordDependencies(assetBundleName, LoadDependencies(assetBundleName, false));
}

bool AssetBundleManager::LoadAssetBundleInternal(const std::string& assetBundleName,
                                                 bool isLoadingAssetBundleManifest, bool isInnerManifest) {
  // A record with info has loads held, whatever its state, so the load is merely counted. This
  // also keeps a failed bundle from being opened again while someone still holds it.
  if (auto record = FindRecord(assetBundleName); record && record->info) {
    ++record->info->m_ReferencedCount;
    return true;
  }
  // From here the record carries a fresh AssetBundleInfo; state, request and error are still those
  // of an earlier round when the record already existed.
  const auto record = HoldRecord(assetBundleName);
  if (record->state == BundleRecord::State::Opening) {
    // Released to zero and loaded again before the earlier open finished: that open fills the new loads.
    Log(LogType::Error, fmt::format("{0} None Bundle Info But In AssetBundleLoads Dict!!!", assetBundleName));
    return true;
  }

  std::shared_ptr<Engine::AssetBundleCreateRequest> request;
  // The folder of a manifest bundle follows the caller's flag rather than the checksum comparison,
  // as the external and inner manifests are loaded separately. No offset is passed for it.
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
  // Without a request the state stays Failed, as HoldRecord or the last release left it, so
  // GetLoadedAssetBundle reports an error instead of asking the caller to poll on.
  if (request) {
    record->state = BundleRecord::State::Opening;
    // State and request are set together: Update dereferences the request of any record that is
    // Opening.
    record->request = std::move(request);
  }
  // An error remembered from an earlier round has to go, because GetLoadedAssetBundle reports a
  // stored error before it looks at anything else.
  record->error.clear();
  return false;
}

// Takes one reference on each listed bundle and returns the same names for RecordDependencies, so
// that an unload can give back exactly what was taken here.
std::vector<std::string> AssetBundleManager::LoadDependencies(const std::string& assetBundleName,
                                                              bool isSync) {
  const auto* manifest = ManifestInUse();
  if (manifest == nullptr) {
    Log(LogType::Error, "Please initialize AssetBundleManifest by calling AssetBundleManager.Initialize()");
    return {};
  }
  std::vector<std::string> dependencies = manifest->GetAllDependencies(assetBundleName);
  // Renames in place, so the list that is returned and recorded holds the names under which the
  // table knows the bundles.
  for (auto& dependency : dependencies) dependency = RemapVariantName(dependency);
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
  return dependencies;
}

void AssetBundleManager::RecordDependencies(const std::string& assetBundleName,
                                            const std::vector<std::string>& dependencies) {
  // The first list recorded stays until the loads go.
  const auto record = FindRecord(assetBundleName);
  // Two loads of a bundle that needs B and C raise B and C to 2, but the list stays [B, C]: every
  // unload walks it once and gives back one each. Appending on the second load would give back too
  // much. The info test keeps lists off records without loads.
  if (record && record->info && record->dependencies.empty()) record->dependencies = dependencies;
}

Engine::Handle<Engine::AssetBundle> AssetBundleManager::LoadAssetBundleSync(
    const std::string& assetBundleName) {
  // Dependencies open first; their list is recorded once the bundle's own record exists.
  const std::vector<std::string> dependencies = LoadDependencies(assetBundleName, true);
  // Takes this bundle's reference even when the open yields null, so a caller that got null still
  // has a load to give back.
  auto bundle = LoadAssetBundleSyncInternal(assetBundleName);
  RecordDependencies(assetBundleName, dependencies);
  return bundle;
}

// Differs from the asynchronous path in that a missing manifest or checksum list is logged but
// does not stop the open; without an external list the inner folder is used.
Engine::Handle<Engine::AssetBundle> AssetBundleManager::LoadAssetBundleSyncInternal(
    const std::string& assetBundleName) {
  // Returns whatever handle the held loads have now, which is null while an asynchronous open is
  // in flight or after a failed one; no second open is started.
  if (auto record = FindRecord(assetBundleName); record && record->info) {
    ++record->info->m_ReferencedCount;
    return record->info->m_AssetBundle;
  }
  const auto record = HoldRecord(assetBundleName);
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
  record->info->m_AssetBundle = Engine::AssetBundle::LoadFromFile(path, offset);
  // An open still in flight decides the state when it completes.
  if (record->state != BundleRecord::State::Opening) {
    // A failure here stores no error text. GetLoadedAssetBundle recognises it by the missing
    // handle in a state other than Opening and makes the text itself.
    record->state = record->info->m_AssetBundle ? BundleRecord::State::Open : BundleRecord::State::Failed;
  }
  return record->info->m_AssetBundle;
}

Engine::Handle<Engine::AssetBundle> AssetBundleManager::GetLoadedAssetBundle(
    const std::string& assetBundleName, std::optional<std::string>& error) {
  // Clears what an earlier poll may have left in the caller's variable, since an empty error is
  // part of the answer.
  error.reset();
  const auto record = FindRecord(assetBundleName);
  // Tested before the loads, because a failed asynchronous open keeps both its info and its error,
  // and the stored text tells more than a missing handle.
  if (record && !record->error.empty()) {
    Log(LogType::Error, record->error);
    error = record->error;
    return {};
  }
  if (!record || !record->info) {
    error = "Can't Find AssetBundleName:" + assetBundleName +
            " In LoadAssetBundleInfos May be a bug or unloaded!!!";
    Log(LogType::Error, *error);
    return {};
  }
  // Holding the info separately keeps it alive for the returns below, even if a listener reached
  // from a log line releases the bundle and the record drops its own pointer.
  const auto info = record->info;
  if (!info->m_AssetBundle) {
    // This is the "poll again" answer: null without an error. Any other state without a handle is
    // final and gets an error.
    if (record->state == BundleRecord::State::Opening) return {};
    error = "AssetBundle:" + assetBundleName + " not async open list";
    Log(LogType::Error, *error);
    return {};
  }
  // A copy: a log line's listener may load or release bundles.
  // NOLINTNEXTLINE(performance-unnecessary-copy-initialization)
  const std::vector<std::string> dependencies = record->dependencies;
  // The list is checked in order and the first dependency that is not ready decides. With B still
  // opening and C failed, the caller gets null without an error until B is open, then the bundle
  // together with C's error.
  for (const auto& dependency : dependencies) {
    const auto dependencyRecord = FindRecord(dependency);
    if (dependencyRecord && !dependencyRecord->error.empty()) {
      error = fmt::format("{}Loaded But it's dependency:{} Load Error:{}", assetBundleName, dependency,
                          dependencyRecord->error);
      Log(LogType::Error, *error);
      return info->m_AssetBundle;
    }
    if (!dependencyRecord || !dependencyRecord->info) {
      error = fmt::format("{} Can't Find dependency:{} In LoadAssetBundleInfos Must be a bug!!!",
                          assetBundleName, dependency);
      Log(LogType::Error, *error);
      return info->m_AssetBundle;
    }
    if (!dependencyRecord->info->m_AssetBundle) return {};
  }
  return info->m_AssetBundle;
}

// --- closing ---

void AssetBundleManager::UnloadAssetBundle(const std::string& assetBundleName, bool unloadAllLoadedObjects) {
  if (DebugVisible()) {
    Log(LogType::Debug, fmt::format("{0} assetbundle(s) in memory before unloading {1}",
                                    LoadAssetBundleInfos().Count(), assetBundleName));
  }
  // Dependencies go first because the recorded list is the source of their names, and releasing
  // the bundle to zero clears that list.
  UnloadDependencies(assetBundleName, unloadAllLoadedObjects);
  UnloadAssetBundleInternal(assetBundleName, unloadAllLoadedObjects);
  if (DebugVisible()) {
    Log(LogType::Debug, fmt::format("{0} assetbundle(s) in memory after unloading {1}",
                                    LoadAssetBundleInfos().Count(), assetBundleName));
  }
}

void AssetBundleManager::UnloadDependencies(const std::string& assetBundleName, bool unloadAllLoadedObjects) {
  const auto record = FindRecord(assetBundleName);
  // Without a record there is no list to walk, and the call for the bundle itself then also
  // returns early.
  if (!record) return;
  // A copy: releasing a dependency to zero may remove records of the table.
  const std::vector<std::string> dependencies = record->dependencies;
  // Calls the internal form, which gives back one reference and does not follow the dependency's
  // own list, matching how LoadDependencies counted it.
  for (const auto& dependency : dependencies) UnloadAssetBundleInternal(dependency, unloadAllLoadedObjects);
}

void AssetBundleManager::UnloadAssetBundleInternal(const std::string& assetBundleName,
                                                   bool unloadAllLoadedObjects) {
  const auto record = FindRecord(assetBundleName);
  // A record without info is waiting for its open or remembering an error; it has no loads to give
  // back, so the count cannot fall below zero.
  if (!record || !record->info) return;
  const auto info = record->info;
  // With a count of 2 the first unload leaves 1 and returns here; the second reaches 0 and closes
  // the bundle.
  if (--info->m_ReferencedCount > 0) return;
  // The handle may be null at this point, when the open failed or has not finished; then there is
  // no bundle to unload and the record is released alone.
  if (Engine::AssetBundle* bundle = info->m_AssetBundle.Get()) {
    bundle->Unload(unloadAllLoadedObjects);
    info->m_AssetBundle = nullptr;
  }
  record->info = nullptr;
  record->dependencies.clear();
  // While an open is in flight the record must stay in the table, since Update finds the request
  // there and closes the bundle that arrives too late.
  if (record->state != BundleRecord::State::Opening) {
    // A record with an error stays as Failed so that later polls can still report the reason; one
    // without an error has nothing left to tell and is removed.
    if (record->error.empty()) {
      m_Bundles.Remove(assetBundleName);
    } else {
      record->state = BundleRecord::State::Failed;
    }
  }
  if (DebugVisible()) Log(LogType::Debug, assetBundleName + " has been unloaded successfully");
}

// --- synchronous asset loads ---

Engine::Handle<Engine::Object> AssetBundleManager::LoadMainAssetSync(const std::string& assetBundleName,
                                                                     const std::string& assetName) {
  // The load takes its references before the null test, so they remain counted when the exception
  // is thrown.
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
  // Hands out handles rather than raw pointers, because a later unload with unloadAllLoadedObjects
  // destroys these objects while callers may still keep them.
  for (Engine::Object* object : bundle->LoadAllAssets()) objects.emplace_back(object);
  return objects;
}

// --- per frame ---

void AssetBundleManager::Update() {
  // By index, with the record and name copied: a console listener reached from a log line may load or
  // release bundles, which changes the table.
  for (int i = 0; i < m_Bundles.Count(); ++i) {
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): a copy, see above
    const std::shared_ptr<BundleRecord> record = m_Bundles.GetValue(i);
    // The state is tested first: the request is set while a record is Opening and null otherwise,
    // so the second test may dereference it.
    if (record->state != BundleRecord::State::Opening || !record->request->IsDone()) continue;
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): a copy, see above
    const std::string name = m_Bundles.GetKey(i);
    Engine::AssetBundle* bundle = record->request->assetBundle();
    // The bundle pointer has been read, so the request can go. It is dropped before the state
    // changes, and before any log line lets other code see the table.
    record->request = nullptr;
    // Loads held now are enough, even if they are not the ones that started the open: a bundle
    // released and loaded again in the meantime gets its handle here.
    if (bundle != nullptr && record->info) {
      record->info->m_AssetBundle = bundle;
      record->state = BundleRecord::State::Open;
      continue;
    }
    record->state = BundleRecord::State::Failed;
    // Two different failures meet here: the engine gave no bundle, or it gave one after the last
    // load was released. The record stays with its error in both cases.
    if (bundle == nullptr) {
      record->error = fmt::format("{0} is not a valid asset bundle. for asyncload", name);
    } else {
      record->error = fmt::format("assetbundle {0} is already unload before load ok.", name);
      // No record keeps this handle, so the bundle is closed on the spot; otherwise it would
      // remain open with nothing left to unload it.
      bundle->Unload(false);
    }
    Log(LogType::Error, std::string(record->error));
  }

  // Last to first, as each operation's step returns whether it stays; operations appended by a step lie
  // beyond `count` and wait for the next frame. The list is compacted once afterwards.
  const std::size_t count = m_InProgressOperations.size();
  // Sized to the operations present at the start of the pass, so an index at or beyond `count`
  // belongs to one appended by a step and has no flag.
  m_KeepOperation.assign(count, true);
  for (std::size_t i = count; i-- > 0;) {
    // The list owns the operation for the whole pass; a step may only append to it.
    AssetBundleLoadOperation* operation = m_InProgressOperations[i].get();
    m_KeepOperation[i] = operation->Update();
  }
  // `kept` is the next free slot and survivors move down in order. For [A, B, C] with B finished
  // and D appended during the pass, A stays, C moves to 1, D to 2, and the list is cut to 3.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < m_InProgressOperations.size(); ++i) {
    if (i < count && !m_KeepOperation[i]) continue;
    // The index test avoids moving a shared_ptr onto itself when nothing before it has been
    // dropped.
    if (kept != i) m_InProgressOperations[kept] = std::move(m_InProgressOperations[i]);
    ++kept;
  }
  m_InProgressOperations.resize(kept);
}

// --- diagnostics ---

void AssetBundleManager::DumpAssetBundleInfo() {
  if (!DebugVisible()) return;
  // The three views are taken before any text is built, so counts and lines describe the same
  // moment.
  const auto infos = LoadAssetBundleInfos();
  const auto dependencyLists = Dependencies();
  const auto loading = LoadingAssetBundles();
  std::string text =
      fmt::format("============= DumpAssetBundleInfo, count {0} =============\n", infos.Count());
  for (const auto& name : infos.Keys()) {
    const auto& info = infos[name];
    text += fmt::format("info: {0},{1},{2}\n", name, BoolText(static_cast<bool>(info->m_AssetBundle)),
                        info->m_ReferencedCount);
  }
  text += fmt::format("============= DependencyInfo, count {0} =============\n", dependencyLists.Count());
  for (const auto& name : dependencyLists.Keys()) {
    text += fmt::format("depend:{0}:\n", name);
    for (const auto& dependency : dependencyLists[name]) text += fmt::format("        {0}\n", dependency);
  }
  text += fmt::format("============= AsyncLoadFile, count {0} =============\n", loading.Count());
  for (const auto& name : loading.Keys()) {
    // The view holds just the records that have a request, so the pointer can be dereferenced
    // without a test.
    text += fmt::format("asyncload:{0},{1}\n", name, BoolText(loading[name]->IsDone()));
  }
  text += "============= DumpAssetBundleInfo End =============";
  // The whole dump goes out as one log entry, so other messages cannot fall between its lines.
  Log(LogType::Debug, text);
}

void AssetBundleManager::DumpAssetBundleInfoByName(const std::string& abName) {
  if (!DebugVisible()) return;
  // Returns an empty string for a bundle without held loads, which the callers below turn into
  // their "Not Contail" line. The format arrives as a parameter, so fmt cannot check it at compile
  // time and needs fmt::runtime.
  auto infoLine = [](const char* format, const std::string& name) {
    const auto record = FindRecord(name);
    if (!record || !record->info) return std::string();
    return fmt::format(fmt::runtime(format), name, BoolText(static_cast<bool>(record->info->m_AssetBundle)),
                       record->info->m_ReferencedCount);
  };
  const auto record = FindRecord(abName);
  const std::vector<std::string> dependencies = record ? record->dependencies : std::vector<std::string>();
  std::string text = fmt::format("============= DumpAssetBundleInfo:{0} Begin =============\n", abName);
  const std::string info = infoLine("Info: {0}, {1}, {2}", abName);
  text += info.empty() ? fmt::format("======== Not Contail Assetbundle:{0} in Load Infos", abName) : info;
  text += "\n";
  if (!dependencies.empty()) {
    text += fmt::format("============= DependInfo:{0} =============\n", abName);
    for (const auto& dependency : dependencies) {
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

// --- the table ---

std::shared_ptr<BundleRecord> AssetBundleManager::FindRecord(const std::string& assetBundleName) {
  // Starts as null, so an unknown name yields null; callers test for that before they use the
  // result.
  std::shared_ptr<BundleRecord> record;
  m_Bundles.TryGetValue(assetBundleName, record);
  return record;
}

std::shared_ptr<BundleRecord> AssetBundleManager::HoldRecord(const std::string& assetBundleName) {
  auto record = FindRecord(assetBundleName);
  if (record) {
    // The local shared_ptr keeps the record alive through the removal. Its state, request and
    // error therefore carry over, which is how a new load takes over an open still in flight.
    m_Bundles.Remove(assetBundleName);
  } else {
    record = std::make_shared<BundleRecord>();
    record->state = BundleRecord::State::Failed;  // until an open starts or succeeds
  }
  // Replaces the info unconditionally, so callers must first make sure that no loads are held;
  // otherwise their count would be lost.
  record->info = std::make_shared<AssetBundleInfo>(assetBundleName);
  m_Bundles.Add(assetBundleName, record);
  return record;
}

// The dictionary is built anew on each call, so adding or removing entries in it leaves the table
// alone. The AssetBundleInfo objects are shared with the records, however, so a change to one is a
// change to the real count.
HarlDictionary<std::string, std::shared_ptr<AssetBundleInfo>> AssetBundleManager::LoadAssetBundleInfos() {
  HarlDictionary<std::string, std::shared_ptr<AssetBundleInfo>> view;
  for (const auto& name : m_Bundles.Keys()) {
    if (const auto& record = m_Bundles[name]; record->info) view.Add(name, record->info);
  }
  return view;
}

HarlDictionary<std::string, std::shared_ptr<Engine::AssetBundleCreateRequest>>
AssetBundleManager::LoadingAssetBundles() {
  HarlDictionary<std::string, std::shared_ptr<Engine::AssetBundleCreateRequest>> view;
  for (const auto& name : m_Bundles.Keys()) {
    if (const auto& record = m_Bundles[name]; record->request) view.Add(name, record->request);
  }
  return view;
}

// Copies the texts, so the result stays valid when a later load clears an error or a record goes.
HarlDictionary<std::string, std::string> AssetBundleManager::LoadAssetBundleErrors() {
  HarlDictionary<std::string, std::string> view;
  for (const auto& name : m_Bundles.Keys()) {
    if (const auto& record = m_Bundles[name]; !record->error.empty()) view.Add(name, record->error);
  }
  return view;
}

HarlDictionary<std::string, std::vector<std::string>> AssetBundleManager::Dependencies() {
  HarlDictionary<std::string, std::vector<std::string>> view;
  for (const auto& name : m_Bundles.Keys()) {
    // Bundles without dependencies are left out, so a missing name here does not mean that the
    // bundle is not loaded.
    if (const auto& record = m_Bundles[name]; !record->dependencies.empty())
      view.Add(name, record->dependencies);
  }
  return view;
}

std::size_t AssetBundleManager::InProgressOperationCount() {
  return m_InProgressOperations.size();
}

// Checks records one by one and changes nothing. Each text states the rule that was broken, not
// what was found: a Failed record with a bundle gives "<name>: a failed record holds no bundle".
std::vector<std::string> AssetBundleManager::TableFaults() {
  using State = BundleRecord::State;
  std::vector<std::string> faults;
  for (const auto& name : m_Bundles.Keys()) {
    const BundleRecord& record = *m_Bundles[name];
    const bool open = record.info && record.info->m_AssetBundle;
    auto fault = [&](std::string_view text) { faults.push_back(fmt::format("{}: {}", name, text)); };
    // The inequality catches both directions: Opening without a request, and a request left behind
    // in any other state.
    if ((record.state == State::Opening) != static_cast<bool>(record.request))
      fault("an open is in flight exactly while the state is opening");
    if (record.state == State::Open && !open) fault("an open record holds its bundle");
    if (record.state == State::Failed && open) fault("a failed record holds no bundle");
    if (record.info && record.info->m_ReferencedCount < 1) fault("held loads count at least one");
    if (!record.info && !record.dependencies.empty()) fault("a dependency list goes with the loads");
    // Such a record has neither loads, nor an open to wait for, nor an error to report, so the
    // release or Update should already have disposed of it.
    if (!record.info && !record.request && record.error.empty())
      fault("a record without loads has a reason to stay");
  }
  return faults;
}

void AssetBundleManager::Forget() {
  instance_.reset();
  m_LogMode = LogMode::NoDebug;
  m_ExternalABMD5Info.reset();
  m_InnerABMD5Info.reset();
  // Passing null through KeepManifest gives back the manager's use; clearing the handle alone
  // would leave the manifest retained.
  KeepManifest(m_ExternalAssetBundleManifest, nullptr);
  KeepManifest(m_InnerAssetBundleManifest, nullptr);
  m_ExternalPath.clear();
  m_InnerPath.clear();
  m_Bundles = {};
  m_InProgressOperations.clear();
  Core::SingletonRegistry::Add(&AssetBundleManager::Forget);
}

// The comma expression runs the registration while static objects are initialised and yields true,
// so Forget is known to the registry without anyone calling into the manager first.
const bool AssetBundleManager::s_forgottenWithTheSingletons =
    (Core::SingletonRegistry::Add(&AssetBundleManager::Forget), true);

}  // namespace HarlGame::AssetBundles
