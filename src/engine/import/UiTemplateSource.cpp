/*
 * Turns a .ui JSON file into a tree of ObjectNode and checks the form on the way. UiTemplate reads
 * and parses the whole file, then Element walks it recursively, with Rect building the first
 * component of every node and Stored turning component property values into text. Unknown element
 * members, rect fields and component types are refused, while the names and values of component
 * properties pass through unchecked. The first problem throws, so a caller gets a complete tree or
 * nothing.
 */
#include "engine/import/UiTemplateSource.h"

#include <array>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace Engine::Import {

namespace {

namespace fs = std::filesystem;
namespace Payloads = Engine::AssetPayloads;
using Json = nlohmann::ordered_json;

constexpr std::array<const char*, 5> kRectFields = {"anchorMin", "anchorMax", "pivot", "sizeDelta",
                                                    "anchoredPosition"};
// RectTransform is not in this list, so 'components' cannot add a second one beside the one Rect
// makes.
constexpr std::array<const char*, 9> kComponentTypes = {"Canvas",     "CanvasScaler", "GraphicRaycaster",
                                                        "RectMask2D", "Mask",         "Image",
                                                        "Text",       "Button",       "InputField"};
constexpr int kUiLayer = 5;

[[noreturn]] void FailTemplate(const fs::path& file, const std::string& message) {
  throw std::runtime_error(fmt::format("{}: {}", file.string(), message));
}

// A string is stored without its JSON quotes and anything else as compact JSON: "Play" becomes
// Play, 12 stays 12 and [1, 2] becomes [1,2].
std::string Stored(const Json& value) {
  return value.is_string() ? value.get<std::string>() : value.dump();
}

template <std::size_t N>
bool Contains(const std::array<const char*, N>& names, const std::string& name) {
  for (const char* known : names) {
    if (name == known) return true;
  }
  return false;
}

// Only the fields given are stored, in source order, each as compact JSON text: [0.5, 1] becomes
// [0.5,1]. An empty object gives a RectTransform without properties.
Payloads::ComponentData Rect(const fs::path& file, const Json& rect, const std::string& element) {
  if (!rect.is_object()) FailTemplate(file, fmt::format("'rect' of '{}' must be an object", element));
  Payloads::ComponentData component{"RectTransform", {}};
  for (const auto& [key, value] : rect.items()) {
    if (!Contains(kRectFields, key))
      FailTemplate(file, fmt::format("'rect' of '{}' has '{}'; it takes {}", element, key,
                                     fmt::join(kRectFields, ", ")));
    if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number())
      FailTemplate(file, fmt::format("'{}' of '{}' must be [x, y]", key, element));
    component.properties.emplace_back(key, value.dump());
  }
  return component;
}

Payloads::ObjectNode Element(const fs::path& file, const Json& json, const std::string& defaultName,
                             int depth) {
  if (!json.is_object()) FailTemplate(file, "a UI element must be a JSON object");
  // The root has depth 1, so exactly kMaxTreeDepth levels pass; the check comes before the
  // recursion goes further down.
  if (depth > Payloads::kMaxTreeDepth)
    FailTemplate(file, fmt::format("elements are nested deeper than {}", Payloads::kMaxTreeDepth));
  Payloads::ObjectNode node;
  node.layer = kUiLayer;
  // This pass takes the plain members and refuses unknown ones. rect, components and children wait
  // until it is over, because their messages use the name, which may come later in the object.
  for (const auto& [key, value] : json.items()) {
    if (key == "name") {
      if (!value.is_string()) FailTemplate(file, "'name' must be a string");
      node.name = value.get<std::string>();
    } else if (key == "active") {
      if (!value.is_boolean()) FailTemplate(file, "'active' must be true or false");
      node.active = value.get<bool>();
    } else if (key == "layer") {
      if (!value.is_number_integer()) FailTemplate(file, "'layer' must be an integer");
      node.layer = value.get<std::int32_t>();
    } else if (key != "rect" && key != "components" && key != "children") {
      FailTemplate(file,
                   fmt::format("a UI element has no '{}' (it takes name, active, layer, rect, components, "
                               "children)",
                               key));
    }
  }
  // Covers both a missing name and an empty one: the root of Menu.ui becomes Menu, a child becomes
  // UIElement.
  if (node.name.empty()) node.name = defaultName;
  // The contains test guards the lookup, since operator[] on a const object requires the key to
  // exist.
  node.components.push_back(Rect(file, json.contains("rect") ? json["rect"] : Json::object(), node.name));
  if (json.contains("components")) {
    if (!json["components"].is_array())
      FailTemplate(file, fmt::format("'components' of '{}' must be an array", node.name));
    for (const Json& component : json["components"]) {
      if (!component.is_object() || !component.contains("type") || !component["type"].is_string())
        FailTemplate(file, fmt::format("every component of '{}' needs a 'type'", node.name));
      const std::string type = component["type"].get<std::string>();
      if (!Contains(kComponentTypes, type))
        FailTemplate(file, fmt::format("'{}' has the component '{}'; UI templates take {}", node.name, type,
                                       fmt::join(kComponentTypes, ", ")));
      Payloads::ComponentData data{type, {}};
      for (const auto& [key, value] : component.items()) {
        if (key != "type") data.properties.emplace_back(key, Stored(value));
      }
      node.components.push_back(std::move(data));
    }
  }
  if (json.contains("children")) {
    if (!json["children"].is_array())
      FailTemplate(file, fmt::format("'children' of '{}' must be an array", node.name));
    for (const Json& child : json["children"])
      node.children.push_back(Element(file, child, "UIElement", depth + 1));
  }
  return node;
}

}  // namespace

Payloads::ObjectNode UiTemplate(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) FailTemplate(file, "cannot be read");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // With exceptions off, bad input, an empty file included, yields a discarded value, so the error
  // can name the file.
  Json json = Json::parse(text, nullptr, false);
  if (json.is_discarded()) FailTemplate(file, "is not valid JSON");
  return Element(file, json, file.stem().string(), 1);
}

}  // namespace Engine::Import
