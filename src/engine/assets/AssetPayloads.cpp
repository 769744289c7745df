/*
 * Turns each asset type into a flat byte payload and back. Encoders append fields to a ByteWriter
 * in a fixed order and the matching decoder reads them in that same order, so both sides of a pair
 * must change together. Object and task trees are stored depth first by recursive helpers, which
 * count their depth while reading. Failed reads mostly stay recorded in the reader until Finish
 * turns them into one truncation error, while Fail reports values that were read but are not
 * acceptable. Texture decoding goes through stb_image instead, and audio decoding stops after the
 * header, so neither ends in Finish.
 */
#include "engine/assets/AssetPayloads.h"

#include <stb/stb_image.h>

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "engine/assets/ByteIO.h"

namespace Engine::AssetPayloads {

namespace {

using ByteIO::ByteReader;
using ByteIO::ByteWriter;

template <class T>
Decoded<T> Fail(std::string error) {
  return Decoded<T>{std::nullopt, std::move(error)};
}

// Every decoder ends here: the reader must have consumed the payload exactly.
template <class T>
Decoded<T> Finish(const ByteReader& reader, T value, std::string_view what) {
  // Failure is tested first, so a payload that ran short is reported as truncated whatever
  // position the reader stopped at.
  if (reader.Failed()) return Fail<T>(fmt::format("{} payload is truncated", what));
  if (!reader.AtEnd())
    return Fail<T>(fmt::format("{} payload has {} unexpected trailing bytes", what, reader.Remaining()));
  return Decoded<T>{std::move(value), {}};
}

void WriteProperties(ByteWriter& writer, const PropertyList& properties) {
  writer.U32(static_cast<std::uint32_t>(properties.size()));
  for (const auto& [key, value] : properties) {
    writer.String(key);
    writer.String(value);
  }
}

// Counts come from the data: loops stop at the first failed read, so a huge count costs nothing.
bool ReadProperties(ByteReader& reader, PropertyList& properties) {
  const std::uint32_t count = reader.U32();
  for (std::uint32_t i = 0; i < count && !reader.Failed(); ++i) {
    // Two named locals fix the reading order: as arguments of one call, key and value could be
    // read in either order.
    std::string key = reader.String();
    std::string value = reader.String();
    properties.emplace_back(std::move(key), std::move(value));
  }
  return !reader.Failed();
}

void WriteVec3(ByteWriter& writer, const glm::vec3& v) {
  writer.F32(v.x);
  writer.F32(v.y);
  writer.F32(v.z);
}

glm::vec3 ReadVec3(ByteReader& reader) {
  const float x = reader.F32();
  const float y = reader.F32();
  const float z = reader.F32();
  return {x, y, z};
}

// A node is its own fields, its components, a child count and then each child in full, so the tree
// is stored depth first without offsets. No depth limit applies here: a tree of more than
// kMaxTreeDepth levels is written but refused by ReadNode.
void WriteNode(ByteWriter& writer, const ObjectNode& node) {
  writer.String(node.name);
  writer.U8(node.active ? 1 : 0);
  writer.I32(node.layer);
  WriteVec3(writer, node.position);
  writer.F32(node.rotation.x);
  writer.F32(node.rotation.y);
  writer.F32(node.rotation.z);
  writer.F32(node.rotation.w);
  WriteVec3(writer, node.scale);
  writer.U32(static_cast<std::uint32_t>(node.components.size()));
  for (const ComponentData& component : node.components) {
    writer.String(component.type);
    WriteProperties(writer, component.properties);
  }
  writer.U32(static_cast<std::uint32_t>(node.children.size()));
  for (const ObjectNode& child : node.children) WriteNode(writer, child);
}

// False with `error` set on a failure; the reader may be left failed.
bool ReadNode(ByteReader& reader, ObjectNode& node, int depth, std::string& error) {
  // Roots enter at depth 1, so with the limit of 64 a node on level 64 is still read and one on
  // level 65 ends the decode before any of its fields are read.
  if (depth > kMaxTreeDepth) {
    error = fmt::format("object tree is deeper than {} levels", kMaxTreeDepth);
    return false;
  }
  node.name = reader.String();
  node.active = reader.U8() != 0;
  node.layer = reader.I32();
  node.position = ReadVec3(reader);
  // Stored as x, y, z, w, while the glm::quat constructor takes w first. The locals keep the reads
  // in stored order, which the unspecified evaluation order of call arguments would not.
  const float qx = reader.F32();
  const float qy = reader.F32();
  const float qz = reader.F32();
  const float qw = reader.F32();
  node.rotation = glm::quat(qw, qx, qy, qz);
  node.scale = ReadVec3(reader);
  const std::uint32_t componentCount = reader.U32();
  for (std::uint32_t i = 0; i < componentCount && !reader.Failed(); ++i) {
    ComponentData component;
    component.type = reader.String();
    ReadProperties(reader, component.properties);
    node.components.push_back(std::move(component));
  }
  const std::uint32_t childCount = reader.U32();
  for (std::uint32_t i = 0; i < childCount && !reader.Failed(); ++i) {
    ObjectNode child;
    // Two kinds of false pass through here: with error set for excessive depth, and with error
    // empty when the reads failed. The decoders tell them apart by that text.
    if (!ReadNode(reader, child, depth + 1, error)) return false;
    node.children.push_back(std::move(child));
  }
  return !reader.Failed();
}

void WriteTask(ByteWriter& writer, const TaskNode& task) {
  writer.String(task.type);
  WriteProperties(writer, task.properties);
  writer.U32(static_cast<std::uint32_t>(task.children.size()));
  for (const TaskNode& child : task.children) WriteTask(writer, child);
}

// Follows the contract of ReadNode: error is set only for excessive depth, and a read failure
// returns false with error left alone.
bool ReadTask(ByteReader& reader, TaskNode& task, int depth, std::string& error) {
  if (depth > kMaxTreeDepth) {
    error = fmt::format("task tree is deeper than {} levels", kMaxTreeDepth);
    return false;
  }
  task.type = reader.String();
  ReadProperties(reader, task.properties);
  const std::uint32_t childCount = reader.U32();
  for (std::uint32_t i = 0; i < childCount && !reader.Failed(); ++i) {
    TaskNode child;
    if (!ReadTask(reader, child, depth + 1, error)) return false;
    task.children.push_back(std::move(child));
  }
  return !reader.Failed();
}

void WriteNames(ByteWriter& writer, const std::vector<std::string>& names) {
  writer.U32(static_cast<std::uint32_t>(names.size()));
  for (const std::string& name : names) writer.String(name);
}

void ReadNames(ByteReader& reader, std::vector<std::string>& names) {
  const std::uint32_t count = reader.U32();
  for (std::uint32_t i = 0; i < count && !reader.Failed(); ++i) names.push_back(reader.String());
}

}  // namespace

std::vector<std::uint8_t> EncodeObject(const ObjectNode& node) {
  ByteWriter writer;
  WriteNode(writer, node);
  return writer.Take();
}

Decoded<ObjectNode> DecodeObject(std::span<const std::uint8_t> bytes) {
  ByteReader reader(bytes);
  ObjectNode node;
  std::string error;
  // An empty error means that the reads failed, which Finish then reports as truncation with the
  // payload's name.
  if (!ReadNode(reader, node, 1, error) && !error.empty()) return Fail<ObjectNode>(error);
  return Finish(reader, std::move(node), "object template");
}

std::vector<std::uint8_t> EncodeScene(const SceneData& scene) {
  ByteWriter writer;
  writer.U32(static_cast<std::uint32_t>(scene.roots.size()));
  for (const ObjectNode& root : scene.roots) WriteNode(writer, root);
  return writer.Take();
}

Decoded<SceneData> DecodeScene(std::span<const std::uint8_t> bytes) {
  ByteReader reader(bytes);
  SceneData scene;
  const std::uint32_t count = reader.U32();
  std::string error;
  for (std::uint32_t i = 0; i < count && !reader.Failed(); ++i) {
    ObjectNode root;
    if (!ReadNode(reader, root, 1, error)) {
      if (!error.empty()) return Fail<SceneData>(error);
      // Leaving the loop, not the function, lets Finish word the truncation; the unfinished root
      // is never added.
      break;
    }
    scene.roots.push_back(std::move(root));
  }
  return Finish(reader, std::move(scene), "scene");
}

Decoded<TextureData> DecodeTexture(std::span<const std::uint8_t> bytes) {
  // stb_image takes the length as an int, so a larger size must be refused before the cast below.
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
    return Fail<TextureData>("texture data is too large");
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes.data());
  const int length = static_cast<int>(bytes.size());
  int width = 0, height = 0, channels = 0;
  // Only the header is parsed here, so the size limit applies before the pixels are allocated. At
  // 8192 by 8192 and four bytes per pixel the largest accepted image takes 268,435,456 bytes.
  if (stbi_info_from_memory(data, length, &width, &height, &channels) == 0)
    return Fail<TextureData>(
        fmt::format("texture data is not a readable PNG image ({})", stbi_failure_reason()));
  if (width <= 0 || height <= 0 || width > kMaxTextureSize || height > kMaxTextureSize)
    return Fail<TextureData>(
        fmt::format("texture is {}x{} pixels (at most {} per side)", width, height, kMaxTextureSize));
  // The final 4 makes stb_image deliver RGBA whatever the file holds; channels still receives the
  // file's own count, so the stride below uses 4 and not channels.
  stbi_uc* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, 4);
  if (pixels == nullptr)
    return Fail<TextureData>(
        fmt::format("texture data is not a readable PNG image ({})", stbi_failure_reason()));
  TextureData texture;
  texture.width = width;
  texture.height = height;
  // Image files store the top row first; the engine's row 0 is the bottom one.
  const std::size_t stride = static_cast<std::size_t>(width) * 4;
  texture.rgba.resize(stride * static_cast<std::size_t>(height));
  for (int row = 0; row < height; ++row) {
    // Rows are copied in reverse: with a height of 3, row 0 takes source row 2, row 1 takes row 1
    // and row 2 takes row 0. The size_t casts keep the offsets out of int arithmetic.
    std::copy_n(pixels + static_cast<std::size_t>(height - 1 - row) * stride, stride,
                texture.rgba.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(row) * stride));
  }
  stbi_image_free(pixels);
  return Decoded<TextureData>{std::move(texture), {}};
}

std::vector<std::uint8_t> EncodeSprite(const SpriteData& sprite) {
  ByteWriter writer;
  writer.F32(sprite.x);
  writer.F32(sprite.y);
  writer.F32(sprite.width);
  writer.F32(sprite.height);
  writer.F32(sprite.pivot.x);
  writer.F32(sprite.pivot.y);
  for (int i = 0; i < 4; ++i) writer.F32(sprite.border[i]);
  return writer.Take();
}

Decoded<SpriteData> DecodeSprite(std::span<const std::uint8_t> bytes) {
  ByteReader reader(bytes);
  SpriteData sprite;
  sprite.x = reader.F32();
  sprite.y = reader.F32();
  sprite.width = reader.F32();
  sprite.height = reader.F32();
  sprite.pivot.x = reader.F32();
  sprite.pivot.y = reader.F32();
  // Sprites written before 9-slice borders end here.
  if (!reader.AtEnd()) {
    // The borders come as a set: 24 bytes in all leave the default border, 40 bytes fill it, and
    // 28 bytes fail on the second border value.
    for (int i = 0; i < 4; ++i) sprite.border[i] = reader.F32();
  }
  return Finish(reader, sprite, "sprite");
}

// The number of samples is neither stored nor checked here: samples must hold frames * channels
// values, or DecodeAudioHeader refuses the payload.
std::vector<std::uint8_t> EncodeAudio(const AudioHeader& header, std::span<const std::int16_t> samples) {
  ByteWriter writer;
  writer.U16(header.channels);
  writer.U32(header.frequency);
  writer.U32(header.frames);
  for (std::int16_t sample : samples) writer.U16(static_cast<std::uint16_t>(sample));
  return writer.Take();
}

Decoded<AudioHeader> DecodeAudioHeader(std::span<const std::uint8_t> bytes) {
  ByteReader reader(bytes);
  AudioHeader header;
  header.channels = reader.U16();
  header.frequency = reader.U32();
  header.frames = reader.U32();
  // Checked here because the samples still follow the header, so Finish would count them as
  // trailing bytes.
  if (reader.Failed()) return Fail<AudioHeader>("audio payload is truncated");
  if (header.channels == 0 || header.channels > kMaxAudioChannels) {
    return Fail<AudioHeader>(
        fmt::format("audio payload has {} channels (1 to {} allowed)", header.channels, kMaxAudioChannels));
  }
  if (header.frequency == 0 || header.frequency > kMaxAudioFrequency) {
    return Fail<AudioHeader>(fmt::format("audio payload has a frequency of {} Hz", header.frequency));
  }
  if (header.frames > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
    return Fail<AudioHeader>(fmt::format("audio payload has {} frames", header.frames));
  }
  // Widened to 64 bits before multiplying, so the largest accepted header cannot wrap. Two
  // channels and 100 frames need 400 sample bytes, so only a payload of 410 bytes passes.
  const std::uint64_t sampleBytes = std::uint64_t{header.frames} * header.channels * 2;
  if (sampleBytes != reader.Remaining()) {
    return Fail<AudioHeader>(
        fmt::format("audio payload declares {} sample bytes but holds {}", sampleBytes, reader.Remaining()));
  }
  return Decoded<AudioHeader>{header, {}};
}

std::vector<std::uint8_t> EncodeMesh(const MeshData& mesh) {
  ByteWriter writer;
  writer.U32(static_cast<std::uint32_t>(mesh.positions.size()));
  // Normals and uv have only a presence flag and no count: the decoder reads one entry per
  // position, so a non-empty array must match the positions in length.
  writer.U8(mesh.normals.empty() ? 0 : 1);
  writer.U8(mesh.uv.empty() ? 0 : 1);
  for (const glm::vec3& p : mesh.positions) WriteVec3(writer, p);
  for (const glm::vec3& n : mesh.normals) WriteVec3(writer, n);
  for (const glm::vec2& t : mesh.uv) {
    writer.F32(t.x);
    writer.F32(t.y);
  }
  writer.U32(static_cast<std::uint32_t>(mesh.subMeshes.size()));
  for (const auto& list : mesh.subMeshes) {
    writer.U32(static_cast<std::uint32_t>(list.size()));
    for (std::uint32_t index : list) writer.U32(index);
  }
  return writer.Take();
}

Decoded<MeshData> DecodeMesh(std::span<const std::uint8_t> bytes) {
  ByteReader reader(bytes);
  MeshData mesh;
  const std::uint32_t count = reader.U32();
  const bool normals = reader.U8() != 0;
  const bool uv = reader.U8() != 0;
  // 12 bytes per position at least: a count the payload cannot hold is refused before anything is allocated.
  if (reader.Failed() || count > reader.Remaining() / 12) return Fail<MeshData>("mesh payload is truncated");
  mesh.positions.resize(count);
  for (glm::vec3& p : mesh.positions) p = ReadVec3(reader);
  if (normals) {
    // The count was already bounded by the payload size, so this allocation is bounded too; if the
    // normals themselves are missing, the failed reads keep the sub-mesh loop from starting and
    // Finish reports them.
    mesh.normals.resize(count);
    for (glm::vec3& n : mesh.normals) n = ReadVec3(reader);
  }
  if (uv) {
    mesh.uv.resize(count);
    for (glm::vec2& t : mesh.uv) {
      t.x = reader.F32();
      t.y = reader.F32();
    }
  }
  const std::uint32_t lists = reader.U32();
  for (std::uint32_t l = 0; l < lists && !reader.Failed(); ++l) {
    const std::uint32_t length = reader.U32();
    // Dividing the remainder avoids overflow in length * 4. With 20 bytes left, 5 indices could
    // fit and 6 are refused before the list is allocated.
    if (reader.Failed() || length > reader.Remaining() / 4)
      return Fail<MeshData>("mesh payload is truncated");
    if (length % 3 != 0)
      return Fail<MeshData>(fmt::format("sub-mesh {} has {} indices, not whole triangles", l, length));
    std::vector<std::uint32_t> list(length);
    for (std::uint32_t& index : list) {
      index = reader.U32();
      // Valid indices run from 0 to count - 1, so a mesh without positions can only have empty
      // sub-meshes.
      if (index >= count)
        return Fail<MeshData>(fmt::format("sub-mesh {} names vertex {} of {}", l, index, count));
    }
    mesh.subMeshes.push_back(std::move(list));
  }
  return Finish(reader, std::move(mesh), "mesh");
}

std::vector<std::uint8_t> EncodeMaterial(const MaterialData& material) {
  ByteWriter writer;
  writer.String(material.shader);
  writer.U32(static_cast<std::uint32_t>(material.properties.size()));
  for (const MaterialProperty& property : material.properties) {
    // The kind selects which single field follows the name, so value and texture are never both
    // stored; a field the kind does not use is dropped and decodes to its default.
    writer.U8(static_cast<std::uint8_t>(property.kind));
    writer.String(property.name);
    switch (property.kind) {
      case MaterialPropertyKind::Float:
        writer.F32(property.value.x);
        break;
      case MaterialPropertyKind::Color:
      case MaterialPropertyKind::Vector:
        for (int i = 0; i < 4; ++i) writer.F32(property.value[i]);
        break;
      case MaterialPropertyKind::Texture:
        writer.String(property.texture);
        break;
    }
  }
  return writer.Take();
}

Decoded<MaterialData> DecodeMaterial(std::span<const std::uint8_t> bytes) {
  ByteReader reader(bytes);
  MaterialData material;
  material.shader = reader.String();
  const std::uint32_t count = reader.U32();
  for (std::uint32_t i = 0; i < count && !reader.Failed(); ++i) {
    MaterialProperty property;
    const std::uint8_t kind = reader.U8();
    property.name = reader.String();
    // Must come before the kind check, so that a payload cut off here is reported as truncated and
    // not as an unknown kind.
    if (reader.Failed()) break;
    // Texture is the highest kind, so 4 and up are refused before the cast; a kind added after it
    // needs this bound and both switches changed.
    if (kind > static_cast<std::uint8_t>(MaterialPropertyKind::Texture)) {
      return Fail<MaterialData>(
          fmt::format("material property '{}' has an unknown kind {}", property.name, kind));
    }
    property.kind = static_cast<MaterialPropertyKind>(kind);
    switch (property.kind) {
      case MaterialPropertyKind::Float:
        property.value.x = reader.F32();
        break;
      case MaterialPropertyKind::Color:
      case MaterialPropertyKind::Vector:
        for (int c = 0; c < 4; ++c) property.value[c] = reader.F32();
        break;
      case MaterialPropertyKind::Texture:
        property.texture = reader.String();
        break;
    }
    material.properties.push_back(std::move(property));
  }
  return Finish(reader, std::move(material), "material");
}

std::vector<std::uint8_t> EncodeBehaviourTree(const BehaviourTreeData& tree) {
  ByteWriter writer;
  writer.U32(static_cast<std::uint32_t>(tree.variables.size()));
  for (const SharedVariable& variable : tree.variables) {
    writer.String(variable.name);
    // The stored kind is the alternative's index in SharedValue: bool 0, int32 1, float 2, string
    // 3, vec3 4. DecodeBehaviourTree spells these numbers out as cases, so reordering the variant
    // would break both the decoder and stored trees.
    writer.U8(static_cast<std::uint8_t>(variable.value.index()));
    std::visit(
        [&writer](const auto& value) {
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, bool>) {
            writer.U8(value ? 1 : 0);
          } else if constexpr (std::is_same_v<T, std::int32_t>) {
            writer.I32(value);
          } else if constexpr (std::is_same_v<T, float>) {
            writer.F32(value);
          } else if constexpr (std::is_same_v<T, std::string>) {
            writer.String(value);
          } else {
            for (int c = 0; c < 3; ++c) writer.F32(value[c]);
          }
        },
        variable.value);
  }
  WriteTask(writer, tree.root);
  return writer.Take();
}

Decoded<BehaviourTreeData> DecodeBehaviourTree(std::span<const std::uint8_t> bytes) {
  ByteReader reader(bytes);
  BehaviourTreeData tree;
  const std::uint32_t count = reader.U32();
  for (std::uint32_t i = 0; i < count && !reader.Failed(); ++i) {
    SharedVariable variable;
    variable.name = reader.String();
    const std::uint8_t kind = reader.U8();
    switch (kind) {
      case 0:
        // The comparison yields a bool and so selects the variant's bool alternative; assigning
        // the raw byte would not.
        variable.value = reader.U8() != 0;
        break;
      case 1:
        variable.value = reader.I32();
        break;
      case 2:
        variable.value = reader.F32();
        break;
      case 3:
        variable.value = reader.String();
        break;
      case 4: {
        glm::vec3 vector;
        for (int c = 0; c < 3; ++c) vector[c] = reader.F32();
        variable.value = vector;
        break;
      }
      default:
        // After a failed read kind means nothing, so the switch is left and the loop condition
        // ends the reading; Finish then reports truncation.
        if (reader.Failed()) break;
        return Fail<BehaviourTreeData>(
            fmt::format("shared variable '{}' has an unknown kind {}", variable.name, kind));
    }
    tree.variables.push_back(std::move(variable));
  }
  std::string error;
  // The root task is mandatory: a payload that ends after the variables fails here, even when
  // there are no variables.
  if (!ReadTask(reader, tree.root, 1, error) && !error.empty()) return Fail<BehaviourTreeData>(error);
  return Finish(reader, std::move(tree), "behaviour tree");
}

std::vector<std::uint8_t> EncodeManifest(const ManifestData& manifest) {
  ByteWriter writer;
  writer.U32(static_cast<std::uint32_t>(manifest.bundles.size()));
  for (const ManifestBundle& bundle : manifest.bundles) {
    writer.String(bundle.name);
    // Written without a length, because the decoder takes the size from Hash128's own array.
    writer.Bytes(bundle.hash.bytes);
    WriteNames(writer, bundle.directDependencies);
    WriteNames(writer, bundle.allDependencies);
  }
  return writer.Take();
}

Decoded<ManifestData> DecodeManifest(std::span<const std::uint8_t> bytes) {
  ByteReader reader(bytes);
  ManifestData manifest;
  const std::uint32_t count = reader.U32();
  for (std::uint32_t i = 0; i < count && !reader.Failed(); ++i) {
    ManifestBundle bundle;
    bundle.name = reader.String();
    const auto hash = reader.Bytes(bundle.hash.bytes.size());
    if (!hash.empty()) std::copy(hash.begin(), hash.end(), bundle.hash.bytes.begin());
    ReadNames(reader, bundle.directDependencies);
    ReadNames(reader, bundle.allDependencies);
    manifest.bundles.push_back(std::move(bundle));
  }
  return Finish(reader, std::move(manifest), "manifest");
}

}  // namespace Engine::AssetPayloads
