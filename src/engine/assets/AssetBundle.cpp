/*
 * Turns the table entries of an opened bundle into engine objects on demand, one object per entry
 * or sub-asset while that object lives. A load matches a name or type to slots, decodes each
 * slot's payload with PrepareAsset, then makes the object in Materialize, which records a handle
 * for later loads. Synchronous loads do all this in one call. Asynchronous ones may decode on the
 * background worker, which hands its result over through a shared block, and the first poll that
 * finds the block done makes the objects on the main thread. Worker jobs and scene builders hold
 * the content itself, so they do not depend on the bundle object staying alive.
 */
#include "engine/assets/AssetBundle.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>

#include <fmt/format.h>

#include "engine/AsciiText.h"
#include "engine/Console.h"
#include "engine/GameObject.h"
#include "engine/MainThreadWake.h"
#include "engine/Scene.h"
#include "engine/assets/AssetBundleManifest.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/BackgroundWorker.h"
#include "engine/assets/BehaviourTreeAsset.h"
#include "engine/assets/BundleContent.h"
#include "engine/assets/Font.h"
#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Material.h"
#include "engine/assets/Mesh.h"
#include "engine/assets/Shader.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"

namespace Engine {

namespace {

// "Name.ext" -> "Name"; a name without "." (or starting with its only ".") stays whole.
std::string_view Stem(std::string_view name) {
  // Only the last extension goes: "tree.lod.mesh" gives "tree.lod". The result is a view into the
  // argument, so it must not outlive the string behind it.
  const auto dot = name.rfind('.');
  return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

// Which bundle registered each scene name, so that closing one bundle leaves another's scene alone.
std::map<std::string, ObjectId, std::less<>>& SceneOwners() {
  static std::map<std::string, ObjectId, std::less<>> owners;
  return owners;
}

void ReportOpenFailure(const std::string& path, const std::string& reason) {
  Console::Error(fmt::format("Failed to open the bundle '{}': {}", path, reason));
}

// Scenes are refused before the type is looked at, so even AssetType::Any does not let one
// through. An entry also qualifies through a sub-asset alone, which is how a texture answers a
// request for sprites.
bool Offers(const BundleFormat::AssetEntry& entry, AssetType type) {
  if (entry.type == AssetType::Scene) return false;
  if (type == AssetType::Any || entry.type == type) return true;
  return std::any_of(entry.subAssets.begin(), entry.subAssets.end(),
                     [type](const BundleFormat::SubAssetEntry& sub) { return sub.type == type; });
}

// The slots of one entry that a load of `type` yields.
void AppendSlots(const BundleFormat::AssetEntry& entry, std::size_t index, AssetType type, bool withSubAssets,
                 std::vector<AssetSlot>& slots) {
  // A sub index of -1 stands for the main asset. For a texture at index 5 with two sprites, Any
  // with sub-assets gives {5,-1}, {5,0}, {5,1}; Any without them gives {5,-1}; Sprite without them
  // gives {5,0}, since the main asset does not match and the first fitting sprite ends the search.
  const bool mainMatches = type == AssetType::Any || entry.type == type;
  if (mainMatches) slots.push_back({index, -1});
  if (!withSubAssets && mainMatches) return;
  for (std::size_t s = 0; s < entry.subAssets.size(); ++s) {
    if (type != AssetType::Any && entry.subAssets[s].type != type) continue;
    slots.push_back({index, static_cast<int>(s)});
    if (!withSubAssets) return;
  }
}

}  // namespace

// --- requests' shared state: written by the worker, read by the main thread ---

struct AssetBundleCreateRequest::Shared {
  std::mutex mutex;
  // Stored last, once the result is in place. The release store pairs with the acquire load in
  // IsDone, so a poll that reads true also sees the finished result.
  std::atomic<bool> done{false};
  OpenedBundle result;
};

struct AssetBundleRequest::Shared {
  std::mutex mutex;
  // May be true while `prepared` is empty: that is the normal state of a request whose targets
  // were all loaded before it started.
  std::atomic<bool> done{false};
  std::vector<PreparedAsset> prepared;
};

namespace {

// Payloads up to this size decode in microseconds (a few table records, a manifest, a small template).
constexpr std::uint64_t kCheapDecodeBytes = 16 * 1024;

// Text assets and fonts are views of the map; other small payloads but pictures decode quickly.
bool DecodesCheaply(const BundleContent& content, const AssetSlot& slot) {
  const auto& entry = content.toc.assets[slot.entry];
  // A sprite is judged by its own small record. Its texture, if not loaded yet, is a separate slot
  // in StartRequest's work list and sends the whole request to the worker.
  if (slot.sub >= 0) return entry.subAssets[static_cast<std::size_t>(slot.sub)].size <= kCheapDecodeBytes;
  switch (entry.type) {
    case AssetType::TextAsset:
    case AssetType::Font:
      return true;
    case AssetType::Texture2D:
      return false;
    default:
      return entry.size <= kCheapDecodeBytes;
  }
}

}  // namespace

// --- opening ---

AssetBundle::AssetBundle(std::shared_ptr<const BundleContent> content)
    : Object(content->path),
      m_content(std::move(content)),
      m_mainObjects(m_content->toc.assets.size()),
      m_subObjects(m_content->toc.assets.size()) {
  // One handle per table entry and per sub-asset, sized once, so a slot made from this table
  // indexes both vectors directly. m_content is declared before the two vectors and is therefore
  // initialised first; their sizes are read from it.
  for (std::size_t i = 0; i < m_content->toc.assets.size(); ++i) {
    m_subObjects[i].resize(m_content->toc.assets[i].subAssets.size());
  }
}

// The file, memory and asynchronous ways of opening all end here, so scenes are registered in each
// case. The object has to exist first, because RegisterScenes records its Id() as the owner.
AssetBundle* AssetBundle::Adopt(std::shared_ptr<const BundleContent> content) {
  AssetBundle* bundle = Object::Create<AssetBundle>(std::move(content));
  bundle->RegisterScenes();
  return bundle;
}

AssetBundle* AssetBundle::LoadFromFile(const std::string& path, std::uint64_t offset) {
  OpenedBundle opened = OpenBundleContent(path, offset);
  if (!opened.content) {
    ReportOpenFailure(path, opened.error);
    return nullptr;
  }
  return Adopt(std::move(opened.content));
}

AssetBundle* AssetBundle::LoadFromMemory(const std::string& name, std::vector<std::uint8_t> bytes) {
  // The bytes are wrapped as a MappedFile so that the same reader checks them as for a bundle on
  // disk.
  OpenedBundle opened = ReadBundleContent(name, MappedFile::FromBytes(std::move(bytes)));
  if (!opened.content) {
    ReportOpenFailure(name, opened.error);
    return nullptr;
  }
  return Adopt(std::move(opened.content));
}

std::shared_ptr<AssetBundleCreateRequest> AssetBundle::LoadFromFileAsync(const std::string& path,
                                                                         std::uint64_t offset) {
  auto shared = std::make_shared<AssetBundleCreateRequest::Shared>();
  // Runs on the calling thread or on the worker. It holds the shared block by value, so a request
  // dropped early still leaves the job a valid place to write to.
  auto finish = [shared, path](OpenedBundle opened) {
    // The full message is composed here because IsDone knows no path and writes the error text as
    // it finds it.
    if (!opened.content) opened.error = fmt::format("Failed to open the bundle '{}': {}", path, opened.error);
    std::lock_guard lock(shared->mutex);
    shared->result = std::move(opened);
    shared->done.store(true, std::memory_order_release);
  };
  // Mapping takes a few system calls. Reading the table may wait for storage or take long, so it goes to the
  // worker unless it is cheaper than the hand-over; then the request is complete when it is returned, and
  // the frame loop is told, as after a worker's job, so that its pollers take it between frames.
  MappedFile::OpenResult mapped = MappedFile::Open(path, offset);
  if (!mapped.file || ReadsCheaply(*mapped.file)) {
    // A failed mapping is delivered like a finished read: the caller still gets a request, and the
    // error reaches the console at its first poll.
    finish(mapped.file ? ReadBundleContent(path, std::move(mapped.file))
                       : OpenedBundle{nullptr, std::move(mapped.error)});
    MainThreadWake::Post();
  } else {
    // The lambda owns the mapping and is mutable so that it can move it on to the reader.
    BackgroundWorker::Post([finish, path, file = std::move(mapped.file)]() mutable {
      finish(ReadBundleContent(path, std::move(file)));
    });
  }
  return std::make_shared<AssetBundleCreateRequest>(std::move(shared));
}

AssetBundleCreateRequest::AssetBundleCreateRequest(std::shared_ptr<Shared> shared)
    : m_shared(std::move(shared)) {}
AssetBundleCreateRequest::~AssetBundleCreateRequest() = default;

bool AssetBundleCreateRequest::IsDone() const {
  if (m_taken) return true;
  if (!m_shared->done.load(std::memory_order_acquire)) return false;
  // Marked before the hand-over, because the shared result is moved out below and must not be
  // taken a second time.
  m_taken = true;
  OpenedBundle result;
  {
    std::lock_guard lock(m_shared->mutex);
    result = std::move(m_shared->result);
  }
  if (result.content) {
    m_bundle = AssetBundle::Adopt(std::move(result.content));
  } else {
    Console::Error(result.error);
  }
  return true;
}

AssetBundle* AssetBundleCreateRequest::assetBundle() const {
  // The handle is asked on each call, so the answer turns null again once the bundle has been
  // closed.
  return IsDone() ? m_bundle.Get() : nullptr;
}

// --- queries ---

const std::string& AssetBundle::path() const {
  return m_content->path;
}

bool AssetBundle::Contains(std::string_view name) const {
  // Scenes count here but not in Targets, so a true answer does not promise that LoadAsset finds
  // anything.
  return std::any_of(m_content->toc.assets.begin(), m_content->toc.assets.end(), [name](const auto& entry) {
    return Ascii::EqualsIgnoreCase(entry.name, name) || Ascii::EqualsIgnoreCase(Stem(entry.name), name);
  });
}

std::vector<std::string> AssetBundle::GetAllAssetNames() const {
  std::vector<std::string> names;
  for (const auto& entry : m_content->toc.assets) {
    if (entry.type != AssetType::Scene) names.push_back(entry.name);
  }
  return names;
}

std::vector<std::string> AssetBundle::GetAllScenePaths() const {
  std::vector<std::string> names;
  for (const auto& entry : m_content->toc.assets) {
    // Has to be the same stem that RegisterScenes uses as the scene name, or the returned names
    // could not be loaded.
    if (entry.type == AssetType::Scene) names.emplace_back(Stem(entry.name));
  }
  return names;
}

bool AssetBundle::isStreamedSceneAssetBundle() const {
  // One scene is enough, even when the bundle holds ordinary assets as well.
  return !GetAllScenePaths().empty();
}

std::vector<AssetSlot> AssetBundle::Targets(std::string_view name, AssetType type, bool withSubAssets) const {
  const auto& assets = m_content->toc.assets;
  auto pick = [&](auto matches) -> std::vector<AssetSlot> {
    for (std::size_t i = 0; i < assets.size(); ++i) {
      // An entry with the right name but the wrong type is passed over rather than ending the
      // search: with "Hero.png" before "Hero.mat", asking for "Hero" as a Material reaches the
      // second. An entry that passes both tests yields at least one slot, so an empty result means
      // that no entry fitted.
      if (!matches(assets[i].name) || !Offers(assets[i], type)) continue;
      std::vector<AssetSlot> slots;
      AppendSlots(assets[i], i, type, withSubAssets, slots);
      return slots;
    }
    return {};
  };
  // The full-name pass covers the whole table before stems are tried. If entry 0 is "a.b.txt" and
  // entry 3 is "a.b", asking for "a.b" gives entry 3 although the stem of entry 0 matches earlier.
  auto slots = pick([name](const std::string& stored) { return Ascii::EqualsIgnoreCase(stored, name); });
  if (slots.empty())
    slots = pick([name](const std::string& stored) { return Ascii::EqualsIgnoreCase(Stem(stored), name); });
  return slots;
}

std::vector<AssetSlot> AssetBundle::AllTargets(AssetType type) const {
  std::vector<AssetSlot> slots;
  const auto& assets = m_content->toc.assets;
  for (std::size_t i = 0; i < assets.size(); ++i) {
    // The Offers test is what keeps scenes out, since AppendSlots would accept one for
    // AssetType::Any.
    if (Offers(assets[i], type)) AppendSlots(assets[i], i, type, true, slots);
  }
  return slots;
}

// --- making objects ---

Asset* AssetBundle::Cached(const AssetSlot& slot) const {
  // Null both for a slot that was never loaded and for one whose object has since been destroyed;
  // in either case the next load makes a new object.
  return slot.sub < 0 ? m_mainObjects[slot.entry].Get()
                      : m_subObjects[slot.entry][static_cast<std::size_t>(slot.sub)].Get();
}

// A material names its textures by resource path; those this bundle holds become its texture values.
void AssetBundle::ResolveTextures(Material& material) {
  for (const auto& property : material.properties()) {
    if (property.texturePath.empty() || property.held) continue;
    // Copied because `property` refers into the material that the setters below change, and the
    // path is needed again after the first of them.
    const std::string path = property.texturePath;
    // A texture that is not loaded yet is decoded right here on the main thread, even when the
    // material came from an asynchronous load. If the full path finds nothing, the part after the
    // last slash is tried: "UI/Icons/Coin" becomes "Coin". Without a slash, npos + 1 wraps to 0
    // and the whole path is tried again.
    Object* found = LoadAsset(path, AssetType::Texture2D);
    // A resource path "Folder/Name" is stored as the asset "Name" of its bundle.
    if (found == nullptr) found = LoadAsset(path.substr(path.rfind('/') + 1), AssetType::Texture2D);
    // When neither name leads to a texture, the property is left as it was, with its path still
    // set.
    if (auto* texture = dynamic_cast<Texture2D*>(found)) {
      material.SetTexture(Shader::PropertyName(property.value.id), texture);
      material.SetTexturePath(Shader::PropertyName(property.value.id), path);
    }
  }
}

Asset* AssetBundle::Materialize(PreparedAsset& prepared) {
  const AssetSlot slot = prepared.slot;
  // Another load may have made this object after the payload was decoded, for example a
  // synchronous call while a request was pending. The existing object wins and the decoded data is
  // dropped, which keeps one object per slot.
  if (Asset* cached = Cached(slot)) return cached;
  const auto& entry = m_content->toc.assets[slot.entry];
  const std::string& displayName =
      slot.sub < 0 ? entry.name : entry.subAssets[static_cast<std::size_t>(slot.sub)].name;
  auto fail = [&](const std::string& reason) -> Asset* {
    Console::Error(fmt::format("Failed to load the asset '{}' from the bundle '{}': {}", displayName,
                               m_content->path, reason));
    return nullptr;
  };
  // Decoding may happen on the worker, so it only records its error; the console message is
  // written here on the main thread.
  if (!prepared.error.empty()) return fail(prepared.error);

  Asset* asset = nullptr;
  if (slot.sub >= 0) {
    // The sprite needs its texture object, both to refer to and to check its rectangle against.
    // LoadSlot returns the loaded one or decodes and makes it now.
    auto* texture = dynamic_cast<Texture2D*>(LoadSlot({slot.entry, -1}));
    if (texture == nullptr) return nullptr;  // the texture's own failure was reported
    const auto& data = std::get<AssetPayloads::SpriteData>(prepared.data);
    // This can only be checked here, where the texture's size is known. On a 128 pixel wide
    // texture, x 96 with width 64 ends at 160 and is refused; a NaN fails the comparisons and is
    // refused too.
    const bool inside = data.x >= 0 && data.y >= 0 && data.width >= 0 && data.height >= 0 &&
                        data.x + data.width <= static_cast<float>(texture->width()) &&
                        data.y + data.height <= static_cast<float>(texture->height());
    if (!inside) {
      return fail(fmt::format("the sprite rectangle ({}, {}, {}, {}) lies outside its {}x{} texture", data.x,
                              data.y, data.width, data.height, texture->width(), texture->height()));
    }
    // Sprite sheets give rectangles from the image's top edge; the engine counts rows from the bottom.
    const float bottom = static_cast<float>(texture->height()) - data.y - data.height;
    // With a texture 256 high, y 32 and height 64, `bottom` is 256 - 32 - 64 = 160.
    auto* sprite = Object::Create<Sprite>(displayName, texture, Rect{data.x, bottom, data.width, data.height},
                                          data.pivot);
    sprite->SetBorder(data.border);
    asset = sprite;
  } else {
    std::string name(Stem(entry.name));
    const auto bytes = m_content->Slice(entry.offset, entry.size);
    switch (entry.type) {
      case AssetType::TextAsset:
        // The file is passed along with the slice because the bytes lie inside it and the asset
        // may outlive the bundle. Audio clips and fonts below get it for the same reason.
        asset = Object::Create<TextAsset>(std::move(name), m_content->file, bytes);
        break;
      case AssetType::Texture2D: {
        // The pixels are moved out, as are most payloads below, so a prepared asset is good for
        // making one object only.
        auto& texture = std::get<AssetPayloads::TextureData>(prepared.data);
        asset = Object::Create<Texture2D>(std::move(name), texture.width, texture.height,
                                          std::move(texture.rgba));
        break;
      }
      case AssetType::AudioClip: {
        const auto& header = std::get<AssetPayloads::AudioHeader>(prepared.data);
        // The samples start after the header. subspan requires at least kAudioHeaderSize bytes, so
        // this relies on decoding having refused a shorter payload.
        asset = Object::Create<AudioClip>(
            std::move(name), m_content->file, bytes.subspan(AssetPayloads::kAudioHeaderSize), header.channels,
            static_cast<int>(header.frequency), static_cast<int>(header.frames));
        break;
      }
      case AssetType::GameObject:
        asset = Object::Create<GameObjectTemplate>(
            std::move(name), std::move(std::get<AssetPayloads::ObjectNode>(prepared.data)));
        break;
      case AssetType::Material: {
        auto* material = Object::Create<Material>(
            std::move(name), std::move(std::get<AssetPayloads::MaterialData>(prepared.data)));
        ResolveTextures(*material);
        asset = material;
        break;
      }
      case AssetType::Mesh: {
        auto& data = std::get<AssetPayloads::MeshData>(prepared.data);
        Mesh* mesh = Mesh::Create(std::move(name));
        mesh->SetVertices(std::move(data.positions));
        mesh->SetNormals(std::move(data.normals));
        mesh->SetUV(std::move(data.uv));
        // The count is set before the triangles, whose calls address sub-meshes by index. A mesh
        // stored without any still gets one, left without triangles here.
        mesh->SetSubMeshCount(std::max<int>(1, static_cast<int>(data.subMeshes.size())));
        for (std::size_t i = 0; i < data.subMeshes.size(); ++i)
          mesh->SetTriangles(std::move(data.subMeshes[i]), static_cast<int>(i));
        asset = mesh;
        break;
      }
      case AssetType::BehaviourTree:
        asset = Object::Create<BehaviourTreeAsset>(
            std::move(name), std::move(std::get<AssetPayloads::BehaviourTreeData>(prepared.data)));
        break;
      case AssetType::AssetBundleManifest:
        asset = Object::Create<AssetBundleManifest>(
            std::move(name), std::move(std::get<AssetPayloads::ManifestData>(prepared.data)));
        break;
      case AssetType::Shader: {
        auto* shader =
            Object::Create<Shader>(std::move(name), std::move(std::get<std::string>(prepared.data)));
        Shader::Track(shader);
        asset = shader;
        break;
      }
      case AssetType::Font: {
        // A font can still fail at this point, after decoding raised no error, so its reason goes
        // through the same report as a damaged payload.
        std::string error;
        asset = Font::Create(std::move(name), m_content->file, bytes, error);
        if (asset == nullptr) return fail(error);
        break;
      }
      default:
        return nullptr;  // scenes are built by the scene manager
    }
  }
  // Failures have returned before this point without storing a handle, so a later load of a
  // damaged asset tries again and reports again.
  Resources::TrackBundleAsset(asset);
  (slot.sub < 0 ? m_mainObjects[slot.entry] : m_subObjects[slot.entry][static_cast<std::size_t>(slot.sub)]) =
      Handle<Asset>(asset);
  return asset;
}

Asset* AssetBundle::LoadSlot(const AssetSlot& slot) {
  // Checked here as well as in Materialize, to spare the decoding when the object already exists.
  if (Asset* cached = Cached(slot)) return cached;
  PreparedAsset prepared = PrepareAsset(*m_content, slot);
  return Materialize(prepared);
}

Object* AssetBundle::LoadAsset(std::string_view name, AssetType type) {
  const auto slots = Targets(name, type, false);
  return slots.empty() ? nullptr : LoadSlot(slots.front());
}

std::vector<Object*> AssetBundle::LoadAssetWithSubAssets(std::string_view name, AssetType type) {
  std::vector<Object*> objects;
  for (const AssetSlot& slot : Targets(name, type, true)) {
    // Damaged assets are skipped, so the list holds no nulls and may be shorter than the list of
    // slots.
    if (Asset* asset = LoadSlot(slot)) objects.push_back(asset);
  }
  return objects;
}

std::vector<Object*> AssetBundle::LoadAllAssets(AssetType type) {
  std::vector<Object*> objects;
  for (const AssetSlot& slot : AllTargets(type)) {
    if (Asset* asset = LoadSlot(slot)) objects.push_back(asset);
  }
  return objects;
}

// --- asynchronous asset loads ---

std::shared_ptr<AssetBundleRequest> AssetBundle::StartRequest(std::vector<AssetSlot> targets) {
  // A sprite needs its texture: decode that too, unless it is already loaded.
  std::vector<AssetSlot> work;
  // `targets` is what the caller gets back, `work` is what must be decoded for it. For two
  // unloaded sprites of entry 2, targets are {2,0}, {2,1} and work is {2,-1}, {2,0}, {2,1}: the
  // texture comes first and is not reported as a result.
  for (const AssetSlot& slot : targets) {
    if (slot.sub >= 0) {
      const AssetSlot texture{slot.entry, -1};
      if (Cached(texture) == nullptr && std::find(work.begin(), work.end(), texture) == work.end())
        work.push_back(texture);
    }
    if (Cached(slot) == nullptr) work.push_back(slot);
  }
  auto shared = std::make_shared<AssetBundleRequest::Shared>();
  // Work cheaper than the round trip to the worker is done here, and the request is complete at once.
  if (std::all_of(work.begin(), work.end(),
                  [this](const AssetSlot& slot) { return DecodesCheaply(*m_content, slot); })) {
    // No lock is needed, since no other thread has seen the shared block yet. An empty work list
    // also comes this way, because all_of is true for it. Only decoding happens now; the objects
    // are still made at the first poll.
    for (const AssetSlot& slot : work) shared->prepared.push_back(PrepareAsset(*m_content, slot));
    shared->done.store(true, std::memory_order_release);
    return std::make_shared<AssetBundleRequest>(Handle<AssetBundle>(this), std::move(targets),
                                                std::move(shared));
  }
  // The job captures the content and not the bundle, which may be closed and destroyed while it
  // runs. The lock is taken only after all decoding is done.
  BackgroundWorker::Post([shared, content = m_content, work = std::move(work)] {
    std::vector<PreparedAsset> prepared;
    prepared.reserve(work.size());
    for (const AssetSlot& slot : work) prepared.push_back(PrepareAsset(*content, slot));
    std::lock_guard lock(shared->mutex);
    shared->prepared = std::move(prepared);
    shared->done.store(true, std::memory_order_release);
  });
  return std::make_shared<AssetBundleRequest>(Handle<AssetBundle>(this), std::move(targets),
                                              std::move(shared));
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetAsync(std::string_view name, AssetType type) {
  // An unknown name gives no slots, and the request then completes with no results instead of
  // being null.
  auto slots = Targets(name, type, false);
  if (slots.size() > 1) slots.resize(1);
  return StartRequest(std::move(slots));
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAssetWithSubAssetsAsync(std::string_view name,
                                                                             AssetType type) {
  return StartRequest(Targets(name, type, true));
}

std::shared_ptr<AssetBundleRequest> AssetBundle::LoadAllAssetsAsync(AssetType type) {
  return StartRequest(AllTargets(type));
}

AssetBundleRequest::AssetBundleRequest(Handle<AssetBundle> bundle, std::vector<AssetSlot> targets,
                                       std::shared_ptr<Shared> shared)
    : m_bundle(bundle), m_targets(std::move(targets)), m_shared(std::move(shared)) {}
AssetBundleRequest::~AssetBundleRequest() = default;

bool AssetBundleRequest::IsDone() const {
  if (m_taken) return true;
  if (!m_shared->done.load(std::memory_order_acquire)) return false;
  Complete();
  return true;
}

void AssetBundleRequest::Complete() const {
  // Set first because `prepared` can be taken only once. It also makes a request whose bundle has
  // been closed count as done, with no results.
  m_taken = true;
  std::vector<PreparedAsset> prepared;
  {
    std::lock_guard lock(m_shared->mutex);
    prepared = std::move(m_shared->prepared);
  }
  AssetBundle* bundle = m_bundle.Get();
  if (bundle == nullptr) return;  // closed while loading
  // Textures were prepared before their sprites, so a sprite finds its texture made.
  for (PreparedAsset& item : prepared) bundle->Materialize(item);
  // Results are read back from the bundle's handles rather than from `prepared`. That includes
  // targets loaded before the request began, leaves out textures decoded only for their sprites,
  // drops failures and keeps the order of the targets.
  for (const AssetSlot& slot : m_targets) {
    if (Asset* asset = bundle->Cached(slot)) m_results.emplace_back(asset);
  }
}

Object* AssetBundleRequest::asset() const {
  if (!IsDone()) return nullptr;
  for (const auto& result : m_results) {
    // Results are handles, so an object destroyed since completion is passed over and the next
    // living one is returned.
    if (Object* object = result.Get()) return object;
  }
  return nullptr;
}

std::vector<Object*> AssetBundleRequest::allAssets() const {
  std::vector<Object*> objects;
  if (!IsDone()) return objects;
  for (const auto& result : m_results) {
    if (Object* object = result.Get()) objects.push_back(object);
  }
  return objects;
}

// --- scenes ---

void AssetBundle::RegisterScenes() {
  const auto& assets = m_content->toc.assets;
  for (std::size_t i = 0; i < assets.size(); ++i) {
    if (assets[i].type != AssetType::Scene) continue;
    std::string sceneName(Stem(assets[i].name));
    // The builder keeps the content and the entry's index and decodes at each scene load. A
    // damaged scene is therefore reported when it is loaded, not when the bundle is opened.
    SceneManager::RegisterSceneBuilder(sceneName, [content = m_content, i](Scene&) {
      const auto& entry = content->toc.assets[i];
      auto decoded = AssetPayloads::DecodeScene(content->Slice(entry.offset, entry.size));
      if (!decoded.value) {
        Console::Error(fmt::format("Failed to load the scene '{}' from the bundle '{}': {}", entry.name,
                                   content->path, decoded.error));
        return;
      }
      // Roots are built without a parent, and only after the whole scene has decoded, so a damaged
      // one adds no objects from this builder.
      for (const auto& root : decoded.value->roots) InstantiateObjectTree(root, nullptr);
    });
    // The latest bundle to register a name owns it. If A and then B both hold "Town", the owner is
    // B, and closing A leaves that entry alone.
    SceneOwners()[std::move(sceneName)] = Id();
  }
}

void AssetBundle::UnregisterScenes() {
  auto& owners = SceneOwners();
  for (auto it = owners.begin(); it != owners.end();) {
    if (it->second == Id()) {
      // The name is read from the map node, so this call has to come before the erase, which
      // returns the next valid iterator.
      SceneManager::UnregisterSceneBuilder(it->first);
      it = owners.erase(it);
    } else {
      ++it;
    }
  }
}

// --- closing ---

void AssetBundle::Unload(bool unloadAllLoadedObjects) {
  if (unloadAllLoadedObjects) {
    // Sprites before the textures they hold.
    for (auto& subs : m_subObjects) {
      for (auto& sub : subs) Object::DestroyImmediate(sub.Get());
    }
    for (auto& main : m_mainObjects) Object::DestroyImmediate(main.Get());
  }
  // Must stay the last statement, since the object is destroyed here and its members are gone
  // afterwards. The scenes are taken out by OnObjectDestroy, not by this method.
  Object::DestroyImmediate(this);
}

void AssetBundle::OnObjectDestroy() {
  UnregisterScenes();
}

}  // namespace Engine
