/*
 * Parses the text line by line, gathering positions, texture coordinates and normals in separate
 * lists, while each face corner becomes an index triple into them. Equal triples share one vertex,
 * numbered in order of first use. The vertex arrays are written only after the last line, because
 * only then is it known whether any corner had a texture coordinate or a normal.
 */
#include "engine/import/ObjImport.h"

#include <charconv>
#include <map>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include <fmt/format.h>

namespace Engine::Import {

namespace {

// Splits at blanks and tabs; the carriage return counts as a blank, so files with CRLF line ends
// parse alike. The words are views into the line and live only as long as its text.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  while (at < line.size()) {
    at = line.find_first_not_of(" \t\r", at);
    if (at == std::string_view::npos) break;
    const std::size_t end = line.find_first_of(" \t\r", at);
    words.push_back(line.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
    // After the last word this is npos, which is not below the size and so ends the loop.
    at = end;
  }
  return words;
}

struct Parser {
  int line = 0;
  [[noreturn]] void Fail(const std::string& why) const {
    throw std::runtime_error(fmt::format("line {}: {}", line, why));
  }

  float Number(std::string_view word) const {
    // strtof needs a terminated string, which a view into the file does not give.
    const std::string text(word);
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (text.empty() || *end != '\0') Fail(fmt::format("'{}' is not a number", word));
    return value;
  }

  // A 1-based (or negative, from the end) index into a list of `count`; -1 for an empty field.
  int Index(std::string_view word, std::size_t count, const char* what) const {
    if (word.empty()) return -1;
    long value = 0;
    const auto result = std::from_chars(word.data(), word.data() + word.size(), value);
    if (result.ec != std::errc{} || result.ptr != word.data() + word.size() || value == 0)
      Fail(fmt::format("'{}' is not a {} index", word, what));
    // With 8 positions given so far, 1 resolves to 0, 8 to 7 and -1 to 8 - 1 = 7. The count is the
    // one at this line, so a face can name only elements that stand before it.
    const long resolved = value > 0 ? value - 1 : static_cast<long>(count) + value;
    if (resolved < 0 || resolved >= static_cast<long>(count))
      Fail(fmt::format("{} index {} is outside the {} given so far", what, value, count));
    return static_cast<int>(resolved);
  }
};

}  // namespace

Engine::AssetPayloads::MeshData ImportObj(std::string_view text) {
  Parser parser;
  std::vector<glm::vec3> positions, normals;
  std::vector<glm::vec2> uvs;
  Engine::AssetPayloads::MeshData mesh;
  std::map<std::tuple<int, int, int>, std::uint32_t> corners;  // (v, vt, vn) -> vertex
  bool anyUv = false, anyNormal = false;
  std::vector<std::tuple<int, int, int>> order;

  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    // A last line without a newline leaves an empty view, which ends the loop.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++parser.line;
    const auto words = Words(line);
    if (words.empty() || words[0].starts_with('#')) continue;
    const std::string_view kind = words[0];
    if (kind == "v" || kind == "vn") {
      if (words.size() < 4) parser.Fail(fmt::format("'{}' needs three numbers", kind));
      // Normals are mirrored along with positions, so they keep pointing out of the same surface.
      // Words after the third number are ignored.
      const glm::vec3 v(parser.Number(words[1]), parser.Number(words[2]), -parser.Number(words[3]));
      (kind == "v" ? positions : normals).push_back(v);
    } else if (kind == "vt") {
      if (words.size() < 3) parser.Fail("'vt' needs two numbers");
      uvs.emplace_back(parser.Number(words[1]), parser.Number(words[2]));
    } else if (kind == "usemtl") {
      // Adds a sub-mesh only when the current one has triangles, so a leading usemtl or several in
      // a row create no empty ones.
      if (!mesh.subMeshes.empty() && !mesh.subMeshes.back().empty()) mesh.subMeshes.emplace_back();
    } else if (kind == "f") {
      if (words.size() < 4) parser.Fail("a face needs at least three corners");
      if (mesh.subMeshes.empty()) mesh.subMeshes.emplace_back();
      std::vector<std::uint32_t> face;
      for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string_view corner = words[i];
        const std::size_t slash1 = corner.find('/');
        // For 5/2/7 the slashes are at 1 and 3, so the middle field is the 3 - 1 - 1 = 1 character
        // between them. For 5//7 it is empty and Index gives -1, meaning no texture coordinate.
        const std::size_t slash2 =
            slash1 == std::string_view::npos ? std::string_view::npos : corner.find('/', slash1 + 1);
        const int v = parser.Index(corner.substr(0, slash1), positions.size(), "position");
        if (v < 0) parser.Fail("a corner lacks its position");
        int t = -1, n = -1;
        if (slash1 != std::string_view::npos) {
          t = parser.Index(corner.substr(slash1 + 1, slash2 == std::string_view::npos ? std::string_view::npos
                                                                                      : slash2 - slash1 - 1),
                           uvs.size(), "texture coordinate");
          if (slash2 != std::string_view::npos)
            n = parser.Index(corner.substr(slash2 + 1), normals.size(), "normal");
        }
        anyUv = anyUv || t >= 0;
        anyNormal = anyNormal || n >= 0;
        const auto key = std::make_tuple(v, t, n);
        // emplace leaves a known triple alone and returns its vertex. A new one gets order.size(),
        // the very place push_back then puts it. The same position with another normal is another
        // vertex.
        auto [it, added] = corners.emplace(key, static_cast<std::uint32_t>(order.size()));
        if (added) order.push_back(key);
        face.push_back(it->second);
      }
      // A fan around the first corner: a face of corners 0 1 2 3 gives the triangles 0 1 2 and 0 2
      // 3.
      for (std::size_t i = 1; i + 1 < face.size(); ++i) {
        mesh.subMeshes.back().insert(mesh.subMeshes.back().end(), {face[0], face[i], face[i + 1]});
      }
    }
    // Other statements (o, g, s, mtllib) do not change the geometry.
  }
  // A usemtl after the last face leaves one empty sub-mesh behind.
  if (mesh.subMeshes.size() > 1 && mesh.subMeshes.back().empty()) mesh.subMeshes.pop_back();
  if (order.empty()) throw std::runtime_error("the file has no faces");
  for (const auto& [v, t, n] : order) {
    mesh.positions.push_back(positions[static_cast<std::size_t>(v)]);
    // The uv and normal arrays stay empty or match the positions one for one, hence the filler for
    // corners that have none.
    if (anyUv) mesh.uv.push_back(t >= 0 ? uvs[static_cast<std::size_t>(t)] : glm::vec2(0.0f));
    if (anyNormal)
      mesh.normals.push_back(n >= 0 ? normals[static_cast<std::size_t>(n)] : glm::vec3(0.0f, 1.0f, 0.0f));
  }
  return mesh;
}

}  // namespace Engine::Import
