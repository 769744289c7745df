#pragma once
// The bundle manager: opens and closes asset bundles for the rest of the host, with one table of bundles
// for the whole application.
//
// Folder choice: a bundle opens from the inner bundle folder (shipped with the application) unless the
// external checksum list (the hot update's folder) is present and its checksum text for the bundle differs
// from the inner list's; then from the external folder. An absent inner list counts as an empty one.
// The manifest and checksum list in use are the external ones when present, else the inner ones.
//
// One table of records (BundleRecord), one per bundle name, each in a state:
//   absent  --load-->  opening (loads held, count >= 1, no handle, open in flight)
//   opening --Update-->  open (handle)  |  failed (no handle; "... is not a valid asset bundle. for
//   asyncload")
//   any --unload to count 0-->  the bundle is closed and the loads and dependency list go; the record goes
//   too unless an open is still in flight or it remembers an error.
// A failed bundle is not retried while its loads are held; the next asynchronous open after they went clears
// its error. An open that completes after its loads went closes the bundle at once and records
// "assetbundle <name> is already unload before load ok.". The tables the rest of the host knows by name
// (LoadAssetBundleInfos, LoadingAssetBundles, LoadAssetBundleErrors, Dependencies) are views of it.
// The whole state is application state like the component singletons, and is forgotten with them.
//
// Reference counts: every load, asynchronous (LoadAssetBundleAsync, so every asset-load request) or
// synchronous, adds one to the bundle and one to each bundle of its manifest dependency list (direct and
// indirect, so no dependency's own list is followed again). An unload gives back one on the dependencies of
// the recorded list and one on the bundle: a load and its unload leave every count as it was.
//
// Per frame (Update): completed opens are taken over, then every operation in progress gets its step, from
// the last to the first; an operation whose step returns false leaves the list in the same frame, one added
// during the pass is first stepped in the next frame.
//
// Errors go to the engine's error channel prefixed "[AssetBundleManager] "; nothing is thrown except where
// a function says so. The debug channel (texts of the ordinary course of loading, and the dumps) is written
// to the plain console channel only while m_LogMode is All; it is NoDebug unless a developer changes it.
//
// Thread rules: main thread only, no locks. Opens and asset loads run inside the engine; their results are
// taken in Update or when an operation is polled.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/AssetBundleInfo.h"
#include "assets/AssetBundleLoadOperation.h"
#include "assets/AssetBundleMD5Infos.h"
#include "assets/BundleRecord.h"
#include "core/HarlDictionary.h"
#include "engine/Object.h"
#include "engine/Routine.h"
#include "engine/assets/Asset.h"
#include "engine/assets/AssetBundle.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/AssetType.h"
#include "engine/assets/Hash128.h"

namespace HarlGame::AssetBundles {

class AssetBundleLoadManifestOperation;

class AssetBundleManager {
 public:
  static constexpr std::string_view kAssetbundleMD5FileName = "assetbundlemd5.txt";
  static constexpr std::string_view kAssetbundleMD5TempFileName = "assetbundlemd5.txt.tmp";

  enum class LogMode { All = 0, JustErrors = 1, NoDebug = 2 };
  enum class LogType { Debug = 0, Info = 1, Warning = 2, Error = 3 };

  // Which texts reach the console besides the errors (see the top of this file).
  static inline LogMode m_LogMode = LogMode::NoDebug;
  // The checksum lists of the external and inner bundle folders; absent until loaded. The initialisation
  // tasks fill them, the hot update replaces the external one after a complete download.
  static inline std::shared_ptr<AssetBundleMD5Infos> m_ExternalABMD5Info;
  static inline std::shared_ptr<AssetBundleMD5Infos> m_InnerABMD5Info;

  AssetBundleManager(const AssetBundleManager&) = delete;
  AssetBundleManager& operator=(const AssetBundleManager&) = delete;

  // The one instance, made on first call; it exists only to receive the per-frame Update.
  static AssetBundleManager& GetInstance();

  // --- set-up and queries ---

  // The persistent-data path / streaming-assets path + "/" + platform folder name + "/".
  static void InitExternalAssetBundlePath();
  static void InitInnerAssetBundlePath();
  static const std::string& GetExternalAssetBundlePath();
  static const std::string& GetInnerAssetBundlePath();

  // The external and inner manifests (absent until loaded). The manager keeps a use on each, so clearing
  // unused assets leaves them alone.
  static Engine::Handle<Engine::AssetBundleManifest> AssetBundleManifestObject();
  static void SetAssetBundleManifestObject(Engine::AssetBundleManifest* manifest);
  static Engine::Handle<Engine::AssetBundleManifest> InnerAssetBundleManifestObject();
  static void SetInnerAssetBundleManifestObject(Engine::AssetBundleManifest* manifest);

  // From the manifest in use; raises Engine::InvalidOperationError when no manifest is loaded.
  static Engine::Hash128 GetAssetBundleHash(const std::string& abName);
  // From the checksum list in use ("" when it has no entry); raises Engine::InvalidOperationError when no
  // checksum list is loaded.
  static std::string GetAssetBundleMD5(const std::string& abName);

  // --- opening and closing ---

  // Opens (or counts) a bundle and its dependencies synchronously. Null when the open fails, and while an
  // asynchronous open of the same bundle is in flight (the count is raised all the same).
  static Engine::Handle<Engine::AssetBundle> LoadAssetBundleSync(const std::string& assetBundleName);
  // The query every load operation polls; the four outcomes:
  //   handle, no error   ready
  //   null,   no error   still opening (the bundle or a dependency): poll again
  //   null,   error      failed (recorded error, no record, or a record without bundle and without open)
  //   handle, error      open, but a dependency failed or has no record: go on with the bundle
  // Every error is also logged.
  static Engine::Handle<Engine::AssetBundle> GetLoadedAssetBundle(const std::string& assetBundleName,
                                                                  std::optional<std::string>& error);
  // Gives back one reference on each recorded dependency, then on the bundle; a count reaching 0 closes the
  // bundle (destroying the objects loaded from it with unloadAllLoadedObjects). An unknown name does nothing.
  static void UnloadAssetBundle(const std::string& assetBundleName, bool unloadAllLoadedObjects);

  // LoadAssetBundleSync, then the asset of that name (any type) / every asset of the bundle (the asset name
  // is not used). Raise Engine::InvalidOperationError when the bundle does not open.
  static Engine::Handle<Engine::Object> LoadMainAssetSync(const std::string& assetBundleName,
                                                          const std::string& assetName);
  static std::vector<Engine::Handle<Engine::Object>> LoadAllAssetSync(const std::string& assetBundleName,
                                                                      const std::string& assetName);

  // --- initialisation tasks (routines for the engine's runner; they advance once per frame) ---

  // Sets both folders, then reads the inner checksum list and the external one. A malformed list ends the
  // task with its error; the previous list stays.
  static Engine::Routine InitializeMD5Info();
  // Sets both folders, then loads the external manifest (when its file exists) and the inner one.
  static Engine::Routine InitializeManifest();
  // The inner list is always present afterwards: an unreadable or missing file gives an empty list.
  static Engine::Routine LoadInnerABMD5Info();
  // Read when the external folder has the file; otherwise the external list stays as it was.
  static Engine::Routine LoadExternalABMD5Info();
  // The manifest operations, already registered for the per-frame step; LoadExternalManifest gives null
  // when the external folder has no manifest bundle.
  static std::shared_ptr<AssetBundleLoadManifestOperation> LoadExternalManifest();
  static std::shared_ptr<AssetBundleLoadManifestOperation> LoadInnerManifest();

  // --- asset-load requests: each opens the bundle asynchronously (LoadAssetBundleAsync) and returns a new
  // operation already registered for the per-frame step. The operation is returned also when the load was
  // refused before initialisation; it then fails on its first step. ---

  static std::shared_ptr<AssetBundleLoadAssetOperation> LoadAssetAsync(const std::string& assetBundleName,
                                                                       const std::string& assetName,
                                                                       Engine::AssetType type);
  static std::shared_ptr<AssetBundleLoadOperation> LoadLevelAsync(const std::string& assetBundleName,
                                                                  const std::string& levelName,
                                                                  bool isAdditive);
  static std::shared_ptr<AssetBundleLoadGameObjectOperationBase> LoadGameObjectAsync(
      const std::string& assetBundleName, const std::string& assetName);
  static std::shared_ptr<AssetBundleLoadSpriteOperationBase> LoadSpriteAsync(
      const std::string& assetBundleName, const std::string& assetName, const std::string& spriteName);
  // Loads the text asset assetName + ".bytes".
  static std::shared_ptr<AssetBundleLoadTextAssetOperationBase> LoadTextAssetAsync(
      const std::string& assetBundleName, const std::string& assetName);
  static std::shared_ptr<AssetBundleLoadAudioClipOperationBase> LoadAudioClipAsync(
      const std::string& assetBundleName, const std::string& assetName);
  static std::shared_ptr<AssetBundleLoadShaderOperationBase> LoadShaderAsync(
      const std::string& assetBundleName, const std::string& assetName);

  // --- per frame and diagnostics ---

  void Update();

  // Debug channel only (see m_LogMode).
  static void DumpAssetBundleInfo();
  static void DumpAssetBundleInfoByName(const std::string& abName);

  // Views of the table, in its order, for diagnostics and tests: the held loads, the opens in flight, the
  // remembered errors, the recorded dependency lists.
  static HarlDictionary<std::string, std::shared_ptr<AssetBundleInfo>> LoadAssetBundleInfos();
  static HarlDictionary<std::string, std::shared_ptr<Engine::AssetBundleCreateRequest>> LoadingAssetBundles();
  static HarlDictionary<std::string, std::string> LoadAssetBundleErrors();
  static HarlDictionary<std::string, std::vector<std::string>> Dependencies();
  static std::size_t InProgressOperationCount();
  // Every record that breaks the table's rules, one text each; empty when the table is sound.
  static std::vector<std::string> TableFaults();

 protected:
  AssetBundleManager() = default;

  // Starts or counts an asynchronous open; for an ordinary bundle (not a manifest) also of its dependencies.
  static void LoadAssetBundleAsync(const std::string& assetBundleName, bool isLoadingAssetBundleManifest,
                                   bool isInnerManifest);
  // Opens or counts one bundle without its dependencies; true when no new open was started.
  static bool LoadAssetBundleInternal(const std::string& assetBundleName, bool isLoadingAssetBundleManifest,
                                      bool isInnerManifest);
  // Opens or counts every bundle of the manifest's dependency list; returns the list.
  static std::vector<std::string> LoadDependencies(const std::string& assetBundleName, bool isSync);
  static void RecordDependencies(const std::string& assetBundleName,
                                 const std::vector<std::string>& dependencies);
  // Opens synchronously or counts one bundle without its dependencies.
  static Engine::Handle<Engine::AssetBundle> LoadAssetBundleSyncInternal(const std::string& assetBundleName);
  // No variants are active: the name stays as it is.
  static std::string RemapVariantName(const std::string& assetBundleName);
  static void UnloadAssetBundleInternal(const std::string& assetBundleName, bool unloadAllLoadedObjects);
  static void UnloadDependencies(const std::string& assetBundleName, bool unloadAllLoadedObjects);

 private:
  static void Log(LogType logType, std::string_view text);
  static bool DebugVisible() { return m_LogMode == LogMode::All; }
  static const Engine::AssetBundleManifest* ManifestInUse();
  static bool HasNoManifest();
  static bool HasNoMD5Info();
  static bool OpensFromInnerFolder(const std::string& assetBundleName);
  template <class Operation>
  static std::shared_ptr<Operation> Register(std::shared_ptr<Operation> operation);
  static std::shared_ptr<BundleRecord> FindRecord(const std::string& assetBundleName);
  // The name's record with fresh loads (count 1), last in the table; made when absent.
  static std::shared_ptr<BundleRecord> HoldRecord(const std::string& assetBundleName);
  // Forgets the whole state (open bundles are not closed) and stays registered for the next time.
  static void Forget();
  static const bool s_forgottenWithTheSingletons;

  static inline std::unique_ptr<AssetBundleManager> instance_;
  // Each holds a use on its manifest (Retain/Release by hand: an AssetPtr with static storage would resolve
  // its handle at process exit, after the engine's object table may be gone).
  static inline Engine::Handle<Engine::AssetBundleManifest> m_ExternalAssetBundleManifest;
  static inline Engine::Handle<Engine::AssetBundleManifest> m_InnerAssetBundleManifest;
  static inline std::string m_ExternalPath;
  static inline std::string m_InnerPath;
  static inline HarlDictionary<std::string, std::shared_ptr<BundleRecord>> m_Bundles;
  static inline std::vector<std::shared_ptr<AssetBundleLoadOperation>> m_InProgressOperations;
  static inline std::vector<bool> m_KeepOperation;  // scratch of the per-frame step
};

}  // namespace HarlGame::AssetBundles
