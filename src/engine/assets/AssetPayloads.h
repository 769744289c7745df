#pragma once
// The payload of each asset type inside a bundle's data section, as plain data with an encoder (for the
// bundle builder) and a decoder (for the loader). docs/formats.md has the byte layouts.
//
// Decoders take untrusted bytes: they check every length against what remains, bound the depth of object
// and task trees, require the payload to be consumed exactly, and return none with an error text instead of
// reading outside the slice. Text and font payloads are the stored bytes themselves and need no decoder; a
// texture payload is a PNG file, decoded to pixels here (and by web requests for downloaded images). Pure
// functions; any thread.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/assets/Hash128.h"

namespace Engine::AssetPayloads {

// Deeper object or task trees are rejected, so that decoding and instantiating never recurse without bound.
inline constexpr int kMaxTreeDepth = 64;

using PropertyList = std::vector<std::pair<std::string, std::string>>;

template <class T>
struct Decoded {
  std::optional<T> value;
  std::string error;  // set when value is none
};

// --- scene-object templates and scenes ---
struct ComponentData {
  std::string type;  // the registered component type name
  PropertyList properties;
};

struct ObjectNode {
  std::string name;
  bool active = true;
  std::int32_t layer = 0;
  glm::vec3 position{0.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 scale{1.0f};
  std::vector<ComponentData> components;
  std::vector<ObjectNode> children;
};

struct SceneData {
  std::vector<ObjectNode> roots;
};

std::vector<std::uint8_t> EncodeObject(const ObjectNode& node);
Decoded<ObjectNode> DecodeObject(std::span<const std::uint8_t> bytes);
std::vector<std::uint8_t> EncodeScene(const SceneData& scene);
Decoded<SceneData> DecodeScene(std::span<const std::uint8_t> bytes);

// --- textures: PNG files, decoded when loaded ---
// Textures wider or higher than this are refused (a damaged header must not make the loader allocate
// gigabytes).
inline constexpr int kMaxTextureSize = 8192;

struct TextureData {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // four bytes per pixel, the bottom row first
};

// The pixels of a PNG image (the decoder reads the other common image formats too), checked against
// kMaxTextureSize before any pixel is decoded.
Decoded<TextureData> DecodeTexture(std::span<const std::uint8_t> bytes);

// --- sprites (sub-assets of a texture) ---
struct SpriteData {
  float x = 0, y = 0, width = 0, height = 0;  // pixels, origin at the image's top-left corner
  glm::vec2 pivot{0.5f, 0.5f};                // normalised within the rectangle
  glm::vec4 border{0.0f};                     // 9-slice borders in pixels: left, bottom, right, top
};

std::vector<std::uint8_t> EncodeSprite(const SpriteData& sprite);
Decoded<SpriteData> DecodeSprite(std::span<const std::uint8_t> bytes);

// --- audio clips: 16-bit PCM, channels interleaved ---
struct AudioHeader {
  std::uint16_t channels = 1;
  std::uint32_t frequency = 44100;
  std::uint32_t frames = 0;  // samples per channel
};
inline constexpr std::size_t kAudioHeaderSize = 10;
inline constexpr std::uint16_t kMaxAudioChannels = 8;
inline constexpr std::uint32_t kMaxAudioFrequency = 384000;

std::vector<std::uint8_t> EncodeAudio(const AudioHeader& header, std::span<const std::int16_t> samples);
// The header; the samples are the rest of the payload (frames * channels little-endian 16-bit values).
Decoded<AudioHeader> DecodeAudioHeader(std::span<const std::uint8_t> bytes);

// --- materials ---
enum class MaterialPropertyKind : std::uint8_t { Float = 0, Color = 1, Vector = 2, Texture = 3 };

struct MaterialProperty {
  std::string name;
  MaterialPropertyKind kind = MaterialPropertyKind::Float;
  glm::vec4 value{0.0f};  // Float uses x
  std::string texture;    // Texture: the resource path of the texture
};

struct MaterialData {
  std::string shader;  // the shader's name
  std::vector<MaterialProperty> properties;
};

std::vector<std::uint8_t> EncodeMaterial(const MaterialData& material);
Decoded<MaterialData> DecodeMaterial(std::span<const std::uint8_t> bytes);

// --- meshes ---
struct MeshData {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;                     // none or one per position
  std::vector<glm::vec2> uv;                          // none or one per position
  std::vector<std::vector<std::uint32_t>> subMeshes;  // triangle lists indexing the positions
};

std::vector<std::uint8_t> EncodeMesh(const MeshData& mesh);
// Refuses indices outside the positions, lists that are not whole triangles and attribute counts that do not
// match the positions.
Decoded<MeshData> DecodeMesh(std::span<const std::uint8_t> bytes);

// --- behaviour trees ---
using SharedValue = std::variant<bool, std::int32_t, float, std::string, glm::vec3>;

struct SharedVariable {
  std::string name;
  SharedValue value;
};

struct TaskNode {
  std::string type;  // the task type the runtime instantiates
  PropertyList properties;
  std::vector<TaskNode> children;
};

struct BehaviourTreeData {
  std::vector<SharedVariable> variables;
  TaskNode root;
};

std::vector<std::uint8_t> EncodeBehaviourTree(const BehaviourTreeData& tree);
Decoded<BehaviourTreeData> DecodeBehaviourTree(std::span<const std::uint8_t> bytes);

// --- the bundle manifest ---
struct ManifestBundle {
  std::string name;
  Hash128 hash;
  std::vector<std::string> directDependencies;
  std::vector<std::string> allDependencies;  // direct and indirect, in load order
};

struct ManifestData {
  std::vector<ManifestBundle> bundles;
};

std::vector<std::uint8_t> EncodeManifest(const ManifestData& manifest);
Decoded<ManifestData> DecodeManifest(std::span<const std::uint8_t> bytes);

}  // namespace Engine::AssetPayloads
