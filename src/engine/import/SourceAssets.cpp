/*
 * Turns one source file into the asset a bundle stores. ConvertSource picks the asset type by the
 * file's extension and calls the converter for it, which reads the file, checks it and returns the
 * payload bytes; images also add their sprites as sub-assets. The JSON converters share the field
 * readers near the top, and scenes, object files and navigation meshes share ObjectNode. Bad input
 * ends the conversion with an exception, and Fail puts the file's path in front of the message.
 */
#include "engine/import/SourceAssets.h"

#include <stb/stb_image.h>
#include <stb/stb_truetype.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

#include <fmt/format.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "engine/anim/AnimationJson.h"
#include "engine/assets/AssetPayloads.h"
#include "engine/import/ObjImport.h"
#include "engine/import/UiTemplateSource.h"
#include "engine/nav/NavMeshBuilder.h"

namespace Engine::Import {

namespace {

namespace fs = std::filesystem;
namespace Payloads = Engine::AssetPayloads;
using Bytes = std::vector<std::uint8_t>;
using Json = nlohmann::ordered_json;
using Engine::AssetType;

struct Extension {
  const char* extension;
  AssetType type;
};
// Extensions are matched exactly, with their dot and in lower case. Keep the size equal to the
// number of entries: a spare element would hold a null extension, which TypeOf would then compare
// with a string.
constexpr std::array<Extension, 21> kExtensions = {{
    {".bytes", AssetType::TextAsset},
    {".txt", AssetType::TextAsset},
    {".json", AssetType::TextAsset},
    {".lua", AssetType::TextAsset},
    {".xml", AssetType::TextAsset},
    {".csv", AssetType::TextAsset},
    {".anim", AssetType::TextAsset},        // an animation clip's source form, checked when built
    {".controller", AssetType::TextAsset},  // an animator controller's source form, checked when built
    {".png", AssetType::Texture2D},
    {".wav", AssetType::AudioClip},
    {".shader", AssetType::Shader},
    {".mat", AssetType::Material},
    {".obj", AssetType::Mesh},
    {".tree", AssetType::BehaviourTree},
    {".navmesh", AssetType::TextAsset},  // baked here; the text asset carries the navigation mesh
    {".object", AssetType::GameObject},
    {".ui", AssetType::GameObject},  // a UI template
    {".scene", AssetType::Scene},
    {".ttf", AssetType::Font},
    {".otf", AssetType::Font},
    {".ttc", AssetType::Font},
}};

std::optional<AssetType> TypeOf(const std::string& extension) {
  for (const Extension& known : kExtensions) {
    if (extension == known.extension) return known.type;
  }
  return std::nullopt;
}

// Being noreturn, it can stand at the end of a function or a catch block that would otherwise have
// to return a value, as in ReadJson.
[[noreturn]] void Fail(const fs::path& file, const std::string& message) {
  throw std::runtime_error(file.generic_string() + ": " + message);
}

Bytes ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) Fail(file, "cannot be read");
  // The extra parentheses around the first argument keep this from being read as a function
  // declaration.
  Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) Fail(file, "cannot be read");
  return bytes;
}

// The ordered JSON type keeps keys as the file lists them, so properties, variables and settings
// are walked in their written order.
Json ReadJson(const fs::path& file) {
  const Bytes bytes = ReadFile(file);
  try {
    return Json::parse(bytes.begin(), bytes.end());
  } catch (const Json::exception& error) {
    Fail(file, std::string("is not valid JSON: ") + error.what());
  }
}

// Field readers: a missing field takes its default; a field of the wrong form is an error.
template <std::size_t N>
std::array<float, N> Floats(const fs::path& file, const Json& value, const char* field) {
  std::array<float, N> out{};
  // The length must match exactly: two numbers for a position are refused, not filled up with
  // zero.
  if (!value.is_array() || value.size() != N)
    Fail(file, fmt::format("'{}' must be an array of {} numbers", field, N));
  for (std::size_t i = 0; i < N; ++i) {
    // Integers count as numbers, so [0, 1, 0] is as good as [0.0, 1.0, 0.0].
    if (!value[i].is_number()) Fail(file, fmt::format("'{}' must be an array of {} numbers", field, N));
    out[i] = value[i].get<float>();
  }
  return out;
}

std::string Text(const fs::path& file, const Json& value, const char* field) {
  if (!value.is_string()) Fail(file, fmt::format("'{}' must be a string", field));
  return value.get<std::string>();
}

const Json& ObjectField(const fs::path& file, const Json& object, const char* field) {
  // Static because a reference is returned: a local object would be gone before the caller's loop
  // over it began. For a field that is present, the reference points into the caller's JSON, which
  // must outlive it.
  static const Json empty = Json::object();
  // Tested before the const operator[], which must not be given an absent key. contains is also
  // false for a value that is no object, so such a value reads as having no fields.
  if (!object.contains(field)) return empty;
  const Json& value = object[field];
  if (!value.is_object()) Fail(file, fmt::format("'{}' must be an object", field));
  return value;
}

// Works like ObjectField, with an empty array as the default. A field that is present but null is
// an error, not an absent one.
const Json& ArrayField(const fs::path& file, const Json& object, const char* field) {
  static const Json empty = Json::array();
  if (!object.contains(field)) return empty;
  const Json& value = object[field];
  if (!value.is_array()) Fail(file, fmt::format("'{}' must be an array", field));
  return value;
}

// Stored properties are text: strings as they are, everything else in its JSON form.
Payloads::PropertyList Properties(const fs::path& file, const Json& object) {
  Payloads::PropertyList properties;
  for (const auto& [key, value] : ObjectField(file, object, "properties").items()) {
    // The number 3 becomes the text 3 and true becomes true, the forms TaskProperties::Int and
    // Bool read. Arrays keep their JSON text, which SceneWalkables parses again.
    properties.emplace_back(key, value.is_string() ? value.get<std::string>() : value.dump());
  }
  return properties;
}

// Builds a node and, by recursion, everything below it. Fields that are not given keep the
// payload's defaults. The caller supplies the name for an unnamed object: the file's stem for an
// object file, GameObject for scene roots and children.
Payloads::ObjectNode ObjectNode(const fs::path& file, const Json& json, const std::string& defaultName,
                                int depth) {
  if (!json.is_object()) Fail(file, "an object must be a JSON object");
  // Callers start at depth 1, so a tree of exactly kMaxTreeDepth levels passes. The test comes
  // before the children are visited and so bounds the recursion.
  if (depth > Payloads::kMaxTreeDepth)
    Fail(file, fmt::format("objects are nested deeper than {}", Payloads::kMaxTreeDepth));
  Payloads::ObjectNode node;
  node.name = json.contains("name") ? Text(file, json["name"], "name") : defaultName;
  if (json.contains("active")) {
    if (!json["active"].is_boolean()) Fail(file, "'active' must be true or false");
    node.active = json["active"].get<bool>();
  }
  if (json.contains("layer")) {
    if (!json["layer"].is_number_integer()) Fail(file, "'layer' must be an integer");
    node.layer = json["layer"].get<std::int32_t>();
  }
  if (json.contains("position")) {
    const auto p = Floats<3>(file, json["position"], "position");
    node.position = {p[0], p[1], p[2]};
  }
  // Both fields set the same rotation, and neither takes precedence.
  if (json.contains("rotation") && json.contains("euler")) Fail(file, "give 'rotation' or 'euler', not both");
  if (json.contains("rotation")) {
    const auto q = Floats<4>(file, json["rotation"], "rotation");  // x, y, z, w
    // glm's constructor takes w first while the file stores it last: [0, 0, 0, 1] becomes quat(1,
    // 0, 0, 0), no rotation.
    node.rotation = glm::quat(q[3], q[0], q[1], q[2]);
  }
  if (json.contains("euler")) {
    const auto e = Floats<3>(file, json["euler"], "euler");  // degrees
    // The three angles turn about x, y and z: [0, 90, 0] is a quarter turn about the y axis.
    node.rotation = glm::quat(glm::radians(glm::vec3(e[0], e[1], e[2])));
  }
  if (json.contains("scale")) {
    const auto s = Floats<3>(file, json["scale"], "scale");
    node.scale = {s[0], s[1], s[2]};
  }
  for (const Json& component : ArrayField(file, json, "components")) {
    if (!component.is_object() || !component.contains("type")) Fail(file, "every component needs a 'type'");
    node.components.push_back({Text(file, component["type"], "type"), Properties(file, component)});
  }
  for (const Json& child : ArrayField(file, json, "children")) {
    node.children.push_back(ObjectNode(file, child, "GameObject", depth + 1));
  }
  return node;
}

// Builds a task and its subtree under the same depth rule as ObjectNode. Children keep their
// written order, which is the order a Sequence or Selector runs them in. The type name is stored
// without asking TaskRegistry whether it exists.
Payloads::TaskNode TaskNode(const fs::path& file, const Json& json, int depth) {
  if (!json.is_object() || !json.contains("type")) Fail(file, "every task needs a 'type'");
  if (depth > Payloads::kMaxTreeDepth)
    Fail(file, fmt::format("tasks are nested deeper than {}", Payloads::kMaxTreeDepth));
  Payloads::TaskNode task;
  task.type = Text(file, json["type"], "type");
  task.properties = Properties(file, json);
  for (const Json& child : ArrayField(file, json, "children"))
    task.children.push_back(TaskNode(file, child, depth + 1));
  return task;
}

Bytes Material(const fs::path& file) {
  const Json json = ReadJson(file);
  if (!json.is_object() || !json.contains("shader")) Fail(file, "a material needs a 'shader'");
  Payloads::MaterialData material;
  material.shader = Text(file, json["shader"], "shader");
  using Kind = Payloads::MaterialPropertyKind;
  // Properties are added group by group: floats, colors, vectors, then textures, whatever order
  // the groups have in the file.
  for (const auto& [name, value] : ObjectField(file, json, "floats").items()) {
    if (!value.is_number()) Fail(file, fmt::format("float '{}' must be a number", name));
    // A float travels in the x component: 0.5 is stored as (0.5, 0, 0, 0).
    material.properties.push_back({name, Kind::Float, glm::vec4(value.get<float>(), 0, 0, 0), {}});
  }
  for (const auto& [group, kind] : {std::pair{"colors", Kind::Color}, std::pair{"vectors", Kind::Vector}}) {
    for (const auto& [name, value] : ObjectField(file, json, group).items()) {
      // The property's own name goes in as the field name, so an error points at the entry and not
      // at its group.
      const auto v = Floats<4>(file, value, name.c_str());
      material.properties.push_back({name, kind, glm::vec4(v[0], v[1], v[2], v[3]), {}});
    }
  }
  for (const auto& [name, value] : ObjectField(file, json, "textures").items()) {
    // Only the texture's name is kept, in the text field that the other kinds leave empty; the
    // vector is unused filler.
    material.properties.push_back({name, Kind::Texture, glm::vec4(0.0f), Text(file, value, name.c_str())});
  }
  return Payloads::EncodeMaterial(material);
}

Bytes BehaviourTree(const fs::path& file) {
  const Json json = ReadJson(file);
  if (!json.is_object() || !json.contains("root")) Fail(file, "a behaviour tree needs a 'root' task");
  Payloads::BehaviourTreeData tree;
  for (const auto& [name, value] : ObjectField(file, json, "variables").items()) {
    Payloads::SharedValue shared;
    // The JSON form decides the variable's type for good: 3 makes an integer, 3.0 a float.
    // SharedVariable::SetValue refuses other types later, so a variable meant to take floats must
    // be written with a decimal point.
    if (value.is_boolean()) {
      shared = value.get<bool>();
    } else if (value.is_number_integer()) {
      shared = value.get<std::int32_t>();
    } else if (value.is_number_float()) {
      shared = value.get<float>();
    } else if (value.is_string()) {
      shared = value.get<std::string>();
    } else if (value.is_array()) {
      // An array can only be a vector, so any length other than three is an error.
      const auto v = Floats<3>(file, value, name.c_str());
      shared = glm::vec3(v[0], v[1], v[2]);
    } else {
      Fail(file, fmt::format("variable '{}' must be a boolean, a number, a string or three numbers", name));
    }
    tree.variables.push_back({name, std::move(shared)});
  }
  // The root is level 1, as in ObjectNode.
  tree.root = TaskNode(file, json["root"], 1);
  return Payloads::EncodeBehaviourTree(tree);
}

// A walkable mesh as a source gives it: {"vertices": [[x, y, z], ...], "triangles": [i, j, k, ...]}.
Engine::Nav::WalkableMesh Walkable(const fs::path& file, const Json& json, const glm::mat4& toWorld) {
  if (!json.is_object()) Fail(file, "a walkable mesh is an object with 'vertices' and 'triangles'");
  Engine::Nav::WalkableMesh mesh;
  for (const Json& vertex : ArrayField(file, json, "vertices")) {
    const auto v = Floats<3>(file, vertex, "vertices");
    // The w of 1 makes the matrix's translation apply to the point.
    mesh.vertices.push_back(glm::vec3(toWorld * glm::vec4(v[0], v[1], v[2], 1.0f)));
  }
  // A flat list, three indices to a triangle. Either list may be left out and then counts as
  // empty.
  for (const Json& index : ArrayField(file, json, "triangles")) {
    if (!index.is_number_integer()) Fail(file, "'triangles' holds vertex indices");
    mesh.triangles.push_back(index.get<int>());
  }
  return mesh;
}

// The walkable meshes of a scene: every object's "WalkableMesh" component (properties "vertices" and
// "triangles" as above), placed by the object's transform and its parents'.
void SceneWalkables(const fs::path& file, const Payloads::ObjectNode& node, const glm::mat4& parent,
                    std::vector<Engine::Nav::WalkableMesh>& out) {
  // Read from the right: scale, rotate, move, then the parent's transform. With scale 2, position
  // x = 10, no rotation and a parent at x = 5, a vertex at x = 1 lands at 2 + 10 + 5 = 17.
  const glm::mat4 toWorld = glm::translate(parent, node.position) * glm::mat4_cast(node.rotation) *
                            glm::scale(glm::mat4(1.0f), node.scale);
  // The node's active flag is not consulted, so inactive objects contribute their meshes too.
  for (const Payloads::ComponentData& component : node.components) {
    if (component.type != "WalkableMesh") continue;
    Json mesh = Json::object();
    for (const auto& [key, value] : component.properties) {
      try {
        // Properties stored the arrays as text, so they are turned back into JSON for Walkable.
        // This runs for every property of the component: one whose text is not JSON is refused
        // even if the mesh does not use it.
        mesh[key] = Json::parse(value);
      } catch (const Json::exception&) {
        Fail(file, fmt::format("the walkable mesh of '{}' has a bad '{}'", node.name, key));
      }
    }
    out.push_back(Walkable(file, mesh, toWorld));
  }
  // Children receive this node's full transform as their parent, so placement adds up along the
  // whole path from the root.
  for (const Payloads::ObjectNode& child : node.children) SceneWalkables(file, child, toWorld, out);
}

// A navigation mesh source: {"scene": "Level.scene", "meshes": [walkable meshes], "settings": {...}}.
Bytes NavMesh(const fs::path& file) {
  const Json json = ReadJson(file);
  if (!json.is_object()) Fail(file, "a navigation mesh source is a JSON object");
  std::vector<Engine::Nav::WalkableMesh> meshes;
  if (json.contains("scene")) {
    // The scene's path is relative to the folder of the navigation mesh source. ExtraInputs builds
    // the same path, so the two must change together.
    const fs::path sceneFile = file.parent_path() / Text(file, json["scene"], "scene");
    const Json scene = ReadJson(sceneFile);
    for (const Json& root : ArrayField(sceneFile, scene, "roots")) {
      // The scene is read from its source through ObjectNode, with no need for a converted scene.
      // Passing sceneFile makes errors name the scene and not the navigation mesh source.
      SceneWalkables(sceneFile, ObjectNode(sceneFile, root, "GameObject", 1), glm::mat4(1.0f), meshes);
    }
  }
  // Meshes listed directly are already in world space, hence the identity matrix. They are added
  // to those of the scene, not used instead of them.
  for (const Json& mesh : ArrayField(file, json, "meshes"))
    meshes.push_back(Walkable(file, mesh, glm::mat4(1.0f)));
  Engine::Nav::NavBuildSettings settings;
  const Json& given = ObjectField(file, json, "settings");
  // Each name is paired with a pointer into settings, so one loop can fill them all and a setting
  // that is not given keeps its NavBuildSettings default. Names outside this table are ignored.
  const std::pair<const char*, float*> fields[] = {
      {"cellSize", &settings.cellSize},           {"cellHeight", &settings.cellHeight},
      {"agentHeight", &settings.agentHeight},     {"agentRadius", &settings.agentRadius},
      {"agentMaxClimb", &settings.agentMaxClimb}, {"agentMaxSlope", &settings.agentMaxSlope},
  };
  for (const auto& [name, field] : fields) {
    if (!given.contains(name)) continue;
    if (!given[name].is_number()) Fail(file, fmt::format("'{}' must be a number", name));
    *field = given[name].get<float>();
  }
  try {
    return Engine::Nav::BakeNavMesh(meshes, settings);
  } catch (const std::exception& e) {
    // The builder's message carries no source path, so it is raised again with the file in front.
    Fail(file, e.what());
  }
}

Bytes Scene(const fs::path& file) {
  const Json json = ReadJson(file);
  if (!json.is_object()) Fail(file, "a scene must be a JSON object with 'roots'");
  Payloads::SceneData scene;
  for (const Json& root : ArrayField(file, json, "roots"))
    scene.roots.push_back(ObjectNode(file, root, "GameObject", 1));
  return Payloads::EncodeScene(scene);
}

// Joins up to four bytes, lowest first: 44 AC 00 00 in hex gives 0xAC44, which is 44100. The
// caller makes sure that at + width lies within the bytes.
std::uint32_t LittleEndian(const Bytes& bytes, std::size_t at, std::size_t width) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < width; ++i) value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
  return value;
}

Bytes Audio(const fs::path& file) {
  const Bytes wav = ReadFile(file);
  // The length is tested first because the slices after it reach up to byte 12. Bytes 4 to 7 hold
  // a size that is not used here.
  if (wav.size() < 12 || std::string(wav.begin(), wav.begin() + 4) != "RIFF" ||
      std::string(wav.begin() + 8, wav.begin() + 12) != "WAVE") {
    Fail(file, "is not a RIFF/WAVE file");
  }
  std::optional<Payloads::AudioHeader> header;
  std::uint32_t bits = 0;
  std::optional<std::pair<std::size_t, std::size_t>> data;  // offset, size
  // Walks the chunks, each an id of four bytes, a size of four and then the body. Format and data
  // are only noted here and evaluated after the loop, so their order does not matter; chunks with
  // other ids are skipped.
  for (std::size_t at = 12; at + 8 <= wav.size();) {
    const std::string id(wav.begin() + static_cast<std::ptrdiff_t>(at),
                         wav.begin() + static_cast<std::ptrdiff_t>(at + 4));
    const std::size_t size = LittleEndian(wav, at + 4, 4);
    const std::size_t body = at + 8;
    // Compares with what is left of the file instead of adding size to body, so a huge size cannot
    // wrap around. The loop condition guarantees body <= wav.size().
    if (size > wav.size() - body) Fail(file, fmt::format("chunk '{}' is truncated", id));
    if (id == "fmt ") {
      // The last field read below is at offset 14 and two bytes wide, which makes 16 the least
      // that will do.
      if (size < 16) Fail(file, "the format chunk is too short");
      if (LittleEndian(wav, body, 2) != 1) Fail(file, "only uncompressed PCM audio is supported");
      header = Payloads::AudioHeader{};
      header->channels = static_cast<std::uint16_t>(LittleEndian(wav, body + 2, 2));
      header->frequency = LittleEndian(wav, body + 4, 4);
      bits = LittleEndian(wav, body + 14, 2);
    } else if (id == "data") {
      data = std::pair{body, size};
    }
    // A chunk of 5 bytes is followed by one filler byte, so the next header starts 6 bytes after
    // the body.
    at = body + size + (size & 1);  // chunks are padded to even sizes
  }
  if (!header || !data) Fail(file, "lacks a format or a data chunk");
  // Together with the channel check, this must come before the divisions below, which would
  // otherwise divide by zero.
  if (bits != 8 && bits != 16) Fail(file, fmt::format("has {}-bit samples (8 or 16 supported)", bits));
  if (header->channels == 0 || header->channels > Payloads::kMaxAudioChannels) {
    Fail(file,
         fmt::format("has {} channels (1 to {} supported)", header->channels, Payloads::kMaxAudioChannels));
  }
  if (header->frequency == 0 || header->frequency > Payloads::kMaxAudioFrequency) {
    Fail(file, fmt::format("has a sample rate of {} Hz", header->frequency));
  }
  const std::size_t bytesPerSample = bits / 8;
  // Rounds down to whole frames: 10 bytes of 16-bit stereo are 5 samples, 5 / 2 * 2 = 4 of which
  // are kept, making 2 frames.
  const std::size_t count = data->second / bytesPerSample / header->channels * header->channels;
  std::vector<std::int16_t> samples(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = data->first + i * bytesPerSample;
    // 16-bit samples are signed already, so the cast turns 0xFFFF into -1. 8-bit samples are
    // unsigned around 128: 128 becomes 0, 255 becomes 127 * 256 = 32512 and 0 becomes -32768.
    samples[i] = bits == 16 ? static_cast<std::int16_t>(LittleEndian(wav, at, 2))
                            : static_cast<std::int16_t>((static_cast<int>(wav[at]) - 128) << 8);
  }
  header->frames = static_cast<std::uint32_t>(count / header->channels);
  return Payloads::EncodeAudio(*header, samples);
}

// The file's bytes become the payload unchanged; stb_truetype is used only to refuse what it
// cannot open.
Bytes Font(const fs::path& file) {
  Bytes bytes = ReadFile(file);
  stbtt_fontinfo info;
  // A collection is checked by its first face, the one the engine shows.
  if (stbtt_GetNumberOfFonts(bytes.data()) < 1 ||
      stbtt_InitFont(&info, bytes.data(), stbtt_GetFontOffsetForIndex(bytes.data(), 0)) == 0) {
    Fail(file, "is not a TrueType or OpenType font (or a collection of them)");
  }
  return bytes;
}

// Fills the asset in place, because an image yields more than bytes: the file goes into data as it
// is, and every sprite becomes a sub-asset.
void Texture(const fs::path& file, const std::optional<fs::path>& spritesFile,
             Engine::BundleFormat::AssetSource& asset) {
  asset.data = ReadFile(file);
  int width = 0, height = 0, channels = 0;
  // stb_image takes the length as an int, so the size is compared before the cast. The call reads
  // the dimensions without decoding the pixels.
  if (asset.data.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
      stbi_info_from_memory(asset.data.data(), static_cast<int>(asset.data.size()), &width, &height,
                            &channels) == 0) {
    Fail(file, "is not a readable PNG image");
  }
  if (width > Payloads::kMaxTextureSize || height > Payloads::kMaxTextureSize) {
    Fail(file, fmt::format("is {}x{} pixels; the engine takes at most {} per side", width, height,
                           Payloads::kMaxTextureSize));
  }
  // Both ways of making sprites go through here, so each rectangle is checked against the image.
  // Edges may touch: in an image 64 wide, x = 48 with width 16 fits and width 17 does not.
  auto addSprite = [&](std::string name, Payloads::SpriteData sprite) {
    if (sprite.x < 0 || sprite.y < 0 || sprite.width < 0 || sprite.height < 0 ||
        sprite.x + sprite.width > static_cast<float>(width) ||
        sprite.y + sprite.height > static_cast<float>(height)) {
      // Names the sprites file if there is one, since that is where the rectangle was written.
      Fail(spritesFile.value_or(file),
           fmt::format("sprite '{}' lies outside the {}x{} image", name, width, height));
    }
    asset.subAssets.push_back({std::move(name), AssetType::Sprite, Payloads::EncodeSprite(sprite)});
  };
  if (!spritesFile) {
    // Without a sprites file the whole image is one sprite, named after the file and with its
    // pivot at the centre.
    addSprite(file.stem().string(),
              {0, 0, static_cast<float>(width), static_cast<float>(height), {0.5f, 0.5f}});
    return;
  }
  const Json json = ReadJson(*spritesFile);
  if (!json.is_object()) Fail(*spritesFile, "must be a JSON object with 'sprites'");
  // Once a sprites file is given, only its entries count: the whole-image sprite is not added, and
  // an empty list gives a texture with no sprites.
  for (const Json& entry : ArrayField(*spritesFile, json, "sprites")) {
    if (!entry.is_object() || !entry.contains("name") || !entry.contains("rect")) {
      Fail(*spritesFile, "every sprite needs a 'name' and a 'rect'");
    }
    const auto rect = Floats<4>(*spritesFile, entry["rect"], "rect");
    Payloads::SpriteData sprite{rect[0], rect[1], rect[2], rect[3], {0.5f, 0.5f}};
    if (entry.contains("pivot")) {
      const auto pivot = Floats<2>(*spritesFile, entry["pivot"], "pivot");
      sprite.pivot = {pivot[0], pivot[1]};
    }
    if (entry.contains("border")) {
      const auto border = Floats<4>(*spritesFile, entry["border"], "border");
      sprite.border = {border[0], border[1], border[2], border[3]};
      // Elements 0 and 2 share the rectangle's width, 1 and 3 its height. In a rectangle 20 wide,
      // borders of 8 and 12 just fit, while 8 and 13 overlap.
      if (border[0] < 0 || border[1] < 0 || border[2] < 0 || border[3] < 0 ||
          border[0] + border[2] > rect[2] || border[1] + border[3] > rect[3]) {
        Fail(*spritesFile, "a sprite's border does not fit inside its rectangle");
      }
    }
    const std::string name = Text(*spritesFile, entry["name"], "name");
    if (name.empty()) Fail(*spritesFile, "a sprite has an empty name");
    addSprite(name, sprite);
  }
}

}  // namespace

bool IsHiddenSourcePath(const fs::path& relative) {
  // Every part of the path is looked at, so a folder starting with a dot hides all that lies in
  // it. The parts . and .. start with a dot as well, so the path must be free of them.
  return std::any_of(relative.begin(), relative.end(), [](const fs::path& part) {
    const std::string name = part.string();
    return !name.empty() && name.front() == '.';
  });
}

std::string SourceResourcePath(const fs::path& relative) {
  const fs::path folder = relative.parent_path();
  // stem drops only the last extension: ui/Sword.png gives ui/Sword, and Walk.anim.bytes gives
  // Walk.anim. Files in one folder that differ only in their last extension share a resource path.
  const std::string name = relative.stem().string();
  return folder.empty() ? name : folder.generic_string() + "/" + name;
}

bool IsAssetExtension(const std::string& extension) {
  // Expects the extension with its leading dot, as path::extension returns it.
  return TypeOf(extension).has_value();
}

// Clips and controllers travel as their text; a malformed one is refused here rather than in the game.
void CheckAnimationSource(const fs::path& file, const Bytes& data) {
  // "Walk.anim", or "Walk.anim.bytes" for a script's text asset load (which adds ".bytes").
  std::string kind = file.extension().string();
  // For Walk.anim.bytes the stem is Walk.anim, whose own extension is .anim. A plain .bytes file
  // ends up with some other kind and returns at the next line.
  if (kind == ".bytes") kind = file.stem().extension().string();
  if (kind != ".anim" && kind != ".controller") return;
  const std::string_view text(reinterpret_cast<const char*>(data.data()), data.size());
  std::string error;
  if (kind == ".anim") {
    const auto parsed = Engine::ParseAnimationClip(text);
    error = parsed.error;
    // The parsed clip served only for the check. It is destroyed before the error is raised,
    // because Fail throws and nothing after it would run.
    Engine::Object::DestroyImmediate(parsed.value);
  } else {
    // The clips are other assets, found by name when the game loads the controller: any name passes here.
    Engine::AnimationClip* standIn = Engine::AnimationClip::Create("stand-in");
    // The lookup answers every clip name with the same object, so only the controller's own text
    // can cause an error.
    const auto parsed =
        Engine::ParseAnimatorController(text, [standIn](std::string_view) { return standIn; });
    error = parsed.error;
    // The controller goes first, since it may still refer to the clip destroyed after it.
    Engine::Object::DestroyImmediate(parsed.value);
    Engine::Object::DestroyImmediate(standIn);
  }
  if (!error.empty()) Fail(file, error);
}

// Names the other files a conversion reads by itself, which is the scene of a navigation mesh. A
// sprites file is not listed, as the caller passes it to ConvertSource.
std::vector<fs::path> ExtraInputs(const fs::path& file) {
  if (file.extension() != ".navmesh") return {};
  std::ifstream in(file, std::ios::binary);
  // With exceptions turned off, bad or unreadable JSON gives a discarded value, which is no object
  // and so yields an empty list. The error is raised when NavMesh reads the file.
  const Json json = Json::parse(in, nullptr, false);
  if (!json.is_object() || !json.contains("scene") || !json["scene"].is_string()) return {};
  return {file.parent_path() / json["scene"].get<std::string>()};
}

Engine::BundleFormat::AssetSource ConvertSource(const fs::path& file,
                                                const std::optional<fs::path>& sprites) {
  const auto type = TypeOf(file.extension().string());
  if (!type) Fail(file, "has an extension the bundle builder does not know");
  Engine::BundleFormat::AssetSource asset;
  // The name keeps its extension, except for a navigation mesh, which is renamed below.
  asset.name = file.filename().string();
  asset.type = *type;
  switch (*type) {
    case AssetType::TextAsset:
      if (file.extension() == ".navmesh") {
        // Loaded like any text asset by its resource path, which names "<stem>.bytes".
        asset.name = file.stem().string() + ".bytes";
        asset.data = NavMesh(file);
      } else {
        asset.data = ReadFile(file);
      }
      // Called for every text asset; it picks out clips and controllers by file name and lets the
      // rest pass.
      CheckAnimationSource(file, asset.data);
      break;
    case AssetType::Shader:
      asset.data = ReadFile(file);
      break;
    case AssetType::Texture2D:
      Texture(file, sprites, asset);
      break;
    case AssetType::AudioClip:
      asset.data = Audio(file);
      break;
    case AssetType::Material:
      asset.data = Material(file);
      break;
    case AssetType::Mesh: {
      const Bytes text = ReadFile(file);
      try {
        // ImportObj gets a view into text, which therefore has to live until the call returns. Its
        // errors give a line number but no file, so the handler adds the path.
        asset.data = Payloads::EncodeMesh(
            ImportObj(std::string_view(reinterpret_cast<const char*>(text.data()), text.size())));
      } catch (const std::runtime_error& error) {
        Fail(file, error.what());
      }
      break;
    }
    case AssetType::BehaviourTree:
      asset.data = BehaviourTree(file);
      break;
    case AssetType::GameObject:
      // Both kinds of source end as an object node and share one encoding. For an object file the
      // root starts at depth 1 and is named after the file unless it names itself.
      asset.data = Payloads::EncodeObject(file.extension() == ".ui"
                                              ? UiTemplate(file)
                                              : ObjectNode(file, ReadJson(file), file.stem().string(), 1));
      break;
    case AssetType::Scene:
      asset.data = Scene(file);
      break;
    // Only fonts arrive here, since each other type in kExtensions has its case above. A new type
    // added to that table needs a case too, or its files would be checked as fonts.
    default:  // fonts
      asset.data = Font(file);
      break;
  }
  return asset;
}

}  // namespace Engine::Import
