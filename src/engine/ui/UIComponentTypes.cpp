/*
 * Builds UI components from stored properties, each a name and a text. RegisterComponentTypes ties
 * a type name to a function that adds the component and, except for RectTransform, hands its
 * properties to ApplyAll with a lambda that matches names and calls setters. Value turns the text
 * into numbers, flags, vectors, colours or enumeration values and throws an ArgumentError that
 * names the property when the form is wrong. References to other objects cannot be resolved at
 * that point, so Link puts them off until the tree is complete.
 */
#include "engine/ui/UIComponentTypes.h"

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <string_view>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/Errors.h"
#include "engine/GameObject.h"
#include "engine/assets/ComponentTypes.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/GraphicRaycaster.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Masks.h"
#include "engine/ui/Text.h"

namespace Engine::UI {

namespace {

using Json = nlohmann::json;
using Properties = AssetPayloads::PropertyList;

// One stored property: its name and its text.
struct Value {
  // References into the property list, so a Value must not outlive it; Link copies the strings it
  // needs later.
  const std::string& name;
  const std::string& text;

  // Being noreturn lets functions such as Named end in a call to Fail without returning a value.
  [[noreturn]] void Fail(std::string_view expected) const {
    throw ArgumentError(fmt::format("the property '{}' must be {}, not '{}'", name, expected, text));
  }
  Json Parsed(std::string_view expected) const {
    // With exceptions turned off the parser reports bad input as a discarded value, which becomes
    // the same ArgumentError as a wrong type.
    Json json = Json::parse(text, nullptr, false);
    if (json.is_discarded()) Fail(expected);
    return json;
  }
  float Number() const {
    const Json json = Parsed("a number");
    // Whole numbers pass as well: "2" gives 2.0.
    if (!json.is_number()) Fail("a number");
    return json.get<float>();
  }
  int Integer() const {
    const Json json = Parsed("an integer");
    // Stricter than Number: "2.0" parses as a floating-point value and is refused.
    if (!json.is_number_integer()) Fail("an integer");
    return json.get<int>();
  }
  bool Boolean() const {
    const Json json = Parsed("true or false");
    if (!json.is_boolean()) Fail("true or false");
    return json.get<bool>();
  }
  template <std::size_t N>
  std::array<float, N> Numbers(const Json& json) const {
    // The length must match exactly: for two numbers "[1, 2]" passes and "[1, 2, 3]" fails.
    if (!json.is_array() || json.size() != N) Fail(fmt::format("an array of {} numbers", N));
    std::array<float, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
      if (!json[i].is_number()) Fail(fmt::format("an array of {} numbers", N));
      out[i] = json[i].get<float>();
    }
    return out;
  }
  glm::vec2 Vector2() const {
    const auto v = Numbers<2>(Parsed("[x, y]"));
    return {v[0], v[1]};
  }
  // Takes the JSON separately so that a colour nested in a larger object can be read too; an error
  // still quotes the whole property text.
  Color ColorFrom(const Json& json) const {
    const auto c = Numbers<4>(json);
    return {c[0], c[1], c[2], c[3]};
  }
  Color ColorValue() const { return ColorFrom(Parsed("[r, g, b, a]")); }
  // An enumeration whose values count from 0 in the order of `names`.
  template <class E, std::size_t N>
  E Named(const std::array<const char*, N>& names) const {
    // Compares the raw text, so names are stored without JSON quotes and their case matters.
    for (std::size_t i = 0; i < N; ++i) {
      if (text == names[i]) return static_cast<E>(i);
    }
    Fail(fmt::format("one of {}", fmt::join(names, ", ")));
  }
};

// Applies every property to the new `component` through `apply`, which returns false for a name it does not
// know; a component that cannot take its properties is removed again, so the object does not keep half of
// it.
void ApplyAll(Component& component, const Properties& properties,
              const std::function<bool(const Value&)>& apply) {
  // Properties are applied in stored order, so a setter sees the effects of those before it, and a
  // repeated name is applied again.
  try {
    for (const auto& [name, text] : properties) {
      if (!apply(Value{name, text})) throw ArgumentError(fmt::format("there is no property '{}'", name));
    }
  } catch (...) {
    // Exceptions from setters end up here as well as bad values. A link queued before the failure
    // holds a handle to the component and checks it before use.
    Object::DestroyImmediate(&component);
    throw;
  }
}

// Handles the names that images and texts share. False means only that the name is not one of
// these, so the caller goes on to its own; a bad value throws instead.
bool ApplyGraphic(Graphic& graphic, const Value& v) {
  if (v.name == "color") {
    graphic.SetColor(v.ColorValue());
  } else if (v.name == "raycastTarget") {
    graphic.raycastTarget = v.Boolean();
  } else {
    return false;
  }
  return true;
}

// Handles the names that buttons and input fields share, with the same return convention as
// ApplyGraphic.
bool ApplySelectable(Selectable& selectable, const Value& v) {
  if (v.name == "interactable") {
    selectable.SetInteractable(v.Boolean());
    return true;
  }
  if (v.name != "colors") return false;
  const Json json = v.Parsed("an object of colours");
  if (!json.is_object()) v.Fail("an object of colours");
  // Starts from the current block, so keys left out keep their values. It is written back once all
  // keys are read, and a bad key leaves the component's colours as they were.
  ColorBlock colors = selectable.colors();
  for (const auto& [key, value] : json.items()) {
    // Maps the key to the field it sets; null leaves the two numeric keys or an error.
    Color* color = key == "normalColor"        ? &colors.normalColor
                   : key == "highlightedColor" ? &colors.highlightedColor
                   : key == "pressedColor"     ? &colors.pressedColor
                   : key == "selectedColor"    ? &colors.selectedColor
                   : key == "disabledColor"    ? &colors.disabledColor
                                               : nullptr;
    if (color != nullptr) {
      *color = v.ColorFrom(value);
    } else if ((key == "colorMultiplier" || key == "fadeDuration") && value.is_number()) {
      (key == "colorMultiplier" ? colors.colorMultiplier : colors.fadeDuration) = value.get<float>();
    } else {
      // Reached for an unknown key and also when one of the two numeric keys does not hold a
      // number.
      v.Fail("colours named normalColor … disabledColor, colorMultiplier and fadeDuration");
    }
  }
  selectable.SetColors(colors);
  return true;
}

// In TextAnchor's order, since Named turns the position into the value: "MiddleRight" is at index
// 5.
constexpr std::array<const char*, 9> kAnchors = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                                 "MiddleLeft", "MiddleCenter", "MiddleRight",
                                                 "LowerLeft",  "LowerCenter",  "LowerRight"};

// Does without ApplyAll, whose undo would destroy the component. Instead all values are parsed
// into optionals first, so a bad property throws while the object is still untouched.
Component* AddRectTransform(GameObject& object, const Properties& properties) {
  // Checked before the transform is replaced (a transform is not removed again).
  constexpr std::array<const char*, 5> kFields = {"anchorMin", "anchorMax", "pivot", "sizeDelta",
                                                  "anchoredPosition"};
  std::array<std::optional<glm::vec2>, 5> values;
  for (const auto& [key, text] : properties) {
    // The position in kFields is also the slot in values, and the structured binding below names
    // the slots in the same order: "sizeDelta" is index 3 and becomes the fourth name. Adding or
    // moving a field means changing both places.
    const auto field = std::find_if(kFields.begin(), kFields.end(), [&](const char* f) { return key == f; });
    if (field == kFields.end()) throw ArgumentError(fmt::format("there is no property '{}'", key));
    values[static_cast<std::size_t>(field - kFields.begin())] = Value{key, text}.Vector2();
  }
  auto* rect = object.AddComponent<RectTransform>();
  // Anchors first, then the pivot, the size and the position that depend on them.
  const auto& [anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition] = values;
  // A field that was not stored is skipped and keeps what the new transform has.
  if (anchorMin) rect->SetAnchorMin(*anchorMin);
  if (anchorMax) rect->SetAnchorMax(*anchorMax);
  if (pivot) rect->SetPivot(*pivot);
  if (sizeDelta) rect->SetSizeDelta(*sizeDelta);
  if (anchoredPosition) rect->SetAnchoredPosition(*anchoredPosition);
  return rect;
}

Component* AddCanvas(GameObject& object, const Properties& properties) {
  auto* canvas = object.AddComponent<Canvas>();
  // ApplyAll calls the lambda before it returns, so capturing the raw pointer is enough here and
  // in the functions below.
  ApplyAll(*canvas, properties, [canvas](const Value& v) {
    if (v.name == "renderMode") {
      canvas->SetRenderMode(v.Named<CanvasRenderMode>(
          std::array<const char*, 3>{"ScreenSpaceOverlay", "ScreenSpaceCamera", "WorldSpace"}));
    } else if (v.name == "sortingOrder") {
      canvas->SetSortingOrder(v.Integer());
    } else if (v.name == "overrideSorting") {
      canvas->SetOverrideSorting(v.Boolean());
    } else if (v.name == "planeDistance") {
      canvas->SetPlaneDistance(v.Number());
    } else {
      return false;
    }
    return true;
  });
  return canvas;
}

Component* AddCanvasScaler(GameObject& object, const Properties& properties) {
  auto* scaler = object.AddComponent<CanvasScaler>();
  // These settings are plain fields, assigned without a setter; the conversion checks the form of
  // a value, not its range.
  ApplyAll(*scaler, properties, [scaler](const Value& v) {
    if (v.name == "uiScaleMode") {
      scaler->uiScaleMode = v.Named<CanvasScaler::ScaleMode>(
          std::array<const char*, 3>{"ConstantPixelSize", "ScaleWithScreenSize", "ConstantPhysicalSize"});
    } else if (v.name == "referenceResolution") {
      scaler->referenceResolution = v.Vector2();
    } else if (v.name == "screenMatchMode") {
      scaler->screenMatchMode = v.Named<CanvasScaler::ScreenMatchMode>(
          std::array<const char*, 3>{"MatchWidthOrHeight", "Expand", "Shrink"});
    } else if (v.name == "matchWidthOrHeight") {
      scaler->matchWidthOrHeight = v.Number();
    } else if (v.name == "scaleFactor") {
      scaler->scaleFactor = v.Number();
    } else {
      return false;
    }
    return true;
  });
  return scaler;
}

Component* AddImage(GameObject& object, const Properties& properties) {
  auto* image = object.AddComponent<Image>();
  ApplyAll(*image, properties, [image](const Value& v) {
    // The shared graphic properties are tried first; the names below belong to the image alone.
    if (ApplyGraphic(*image, v)) return true;
    if (v.name == "type") {
      image->SetType(v.Named<Image::Type>(std::array<const char*, 4>{"Simple", "Sliced", "Tiled", "Filled"}));
    } else if (v.name == "fillMethod") {
      image->SetFillMethod(v.Named<Image::FillMethod>(
          std::array<const char*, 5>{"Horizontal", "Vertical", "Radial90", "Radial180", "Radial360"}));
    } else if (v.name == "fillAmount") {
      image->SetFillAmount(v.Number());
    } else if (v.name == "fillOrigin") {
      image->SetFillOrigin(v.Integer());
    } else if (v.name == "fillClockwise") {
      image->SetFillClockwise(v.Boolean());
    } else if (v.name == "preserveAspect") {
      image->SetPreserveAspect(v.Boolean());
    } else {
      return false;
    }
    return true;
  });
  return image;
}

Component* AddText(GameObject& object, const Properties& properties) {
  auto* text = object.AddComponent<Text>();
  ApplyAll(*text, properties, [text](const Value& v) {
    if (ApplyGraphic(*text, v)) return true;
    if (v.name == "text") {
      // Taken as it stands, not parsed as JSON: quotes or backslashes in the stored text become
      // part of the label.
      text->SetText(v.text);
    } else if (v.name == "fontSize") {
      text->SetFontSize(v.Integer());
    } else if (v.name == "fontStyle") {
      text->SetFontStyle(
          v.Named<FontStyle>(std::array<const char*, 4>{"Normal", "Bold", "Italic", "BoldAndItalic"}));
    } else if (v.name == "alignment") {
      text->SetAlignment(v.Named<TextAnchor>(kAnchors));
    } else if (v.name == "lineSpacing") {
      text->SetLineSpacing(v.Number());
    } else if (v.name == "supportRichText") {
      text->SetSupportRichText(v.Boolean());
    } else if (v.name == "horizontalOverflow") {
      text->SetHorizontalOverflow(
          v.Named<HorizontalWrapMode>(std::array<const char*, 2>{"Wrap", "Overflow"}));
    } else if (v.name == "verticalOverflow") {
      text->SetVerticalOverflow(
          v.Named<VerticalWrapMode>(std::array<const char*, 2>{"Truncate", "Overflow"}));
    } else if (v.name == "resizeTextForBestFit") {
      text->SetResizeTextForBestFit(v.Boolean());
    } else if (v.name == "resizeTextMinSize") {
      text->SetResizeTextMinSize(v.Integer());
    } else if (v.name == "resizeTextMaxSize") {
      text->SetResizeTextMaxSize(v.Integer());
    } else {
      return false;
    }
    return true;
  });
  return text;
}

Component* AddButton(GameObject& object, const Properties& properties) {
  auto* button = object.AddComponent<Button>();
  // A button has no properties of its own here, so a name that ApplySelectable does not know makes
  // ApplyAll throw.
  ApplyAll(*button, properties, [button](const Value& v) { return ApplySelectable(*button, v); });
  return button;
}

// A component of type T on the object at `path` below `from`, once the stored tree is complete.
template <class T>
void Link(GameObject& from, const Value& v, std::function<void(T*)> set) {
  // The target may be a child that does not exist yet while this component is being built. The
  // closure runs after the property list may be gone, so it owns copies of the path and the name
  // and holds the object by handle.
  ComponentTypes::AfterTreeBuilt(
      [origin = Handle<GameObject>(&from), path = v.text, name = v.name, set = std::move(set)] {
        GameObject* object = origin.Get();
        // An object destroyed in the meantime is passed over without an error.
        if (object == nullptr) return;
        Transform* target = object->GetTransform()->Find(path);
        T* component = target != nullptr ? target->GetGameObject()->GetComponent<T>() : nullptr;
        // A missing object and an object without a T are reported alike. This throws from the
        // deferred step, outside ApplyAll, so the component that asked for the link is not removed
        // by it.
        if (component == nullptr) {
          throw ArgumentError(fmt::format("'{}' of '{}': no object '{}' with the component it needs below it",
                                          name, object->GetName(), path));
        }
        set(component);
      });
}

Component* AddInputField(GameObject& object, const Properties& properties) {
  auto* field = object.AddComponent<InputField>();
  // For the deferred links, which can run after the field is gone; the raw pointer serves the
  // properties set at once.
  const Handle<InputField> handle(field);
  // The object is captured by reference, which holds because Link turns it into a handle before
  // this lambda returns.
  ApplyAll(*field, properties, [&object, field, handle](const Value& v) {
    if (ApplySelectable(*field, v)) return true;
    if (v.name == "textComponent") {
      Link<Text>(object, v, [handle](Text* text) {
        // Null when a later property failed and ApplyAll removed the field after this link was
        // queued.
        if (InputField* live = handle.Get()) {
          live->textComponent = Handle<Text>(text);
          live->SetTextWithoutNotify(live->text());  // shows the text it has
        }
      });
    } else if (v.name == "placeholder") {
      // Asks for any Graphic, so the placeholder may be a text or an image.
      Link<Graphic>(object, v, [handle](Graphic* hint) {
        if (InputField* live = handle.Get()) live->placeholder = Handle<Graphic>(hint);
      });
    } else if (v.name == "text") {
      // Usually runs before the text component is linked, which is why that link sets the text
      // once more. No change event is raised while loading.
      field->SetTextWithoutNotify(v.text);
    } else if (v.name == "characterLimit") {
      field->characterLimit = v.Integer();
    } else if (v.name == "contentType") {
      field->contentType = v.Named<InputField::ContentType>(
          std::array<const char*, 9>{"Standard", "Autocorrected", "IntegerNumber", "DecimalNumber",
                                     "Alphanumeric", "Name", "EmailAddress", "Password", "Pin"});
    } else if (v.name == "lineType") {
      field->lineType = v.Named<InputField::LineType>(
          std::array<const char*, 3>{"SingleLine", "MultiLineSubmit", "MultiLineNewline"});
    } else if (v.name == "readOnly") {
      field->readOnly = v.Boolean();
    } else if (v.name == "caretBlinkRate") {
      field->caretBlinkRate = v.Number();
    } else if (v.name == "caretWidth") {
      field->caretWidth = v.Integer();
    } else if (v.name == "caretColor") {
      field->caretColor = v.ColorValue();
    } else if (v.name == "selectionColor") {
      field->selectionColor = v.ColorValue();
    } else {
      return false;
    }
    return true;
  });
  return field;
}

Component* AddMask(GameObject& object, const Properties& properties) {
  auto* mask = object.AddComponent<Mask>();
  ApplyAll(*mask, properties, [mask](const Value& v) {
    // The one property a mask takes; another name makes ApplyAll throw and remove the mask.
    if (v.name != "showMaskGraphic") return false;
    mask->showMaskGraphic = v.Boolean();
    return true;
  });
  return mask;
}

// For types without stored properties. The component is kept when the list is empty, and the first
// property found is refused as unknown.
template <class T>
Component* AddPlain(GameObject& object, const Properties& properties) {
  auto* component = object.AddComponent<T>();
  ApplyAll(*component, properties, [](const Value&) { return false; });
  return component;
}

}  // namespace

// Has to run before a stored tree that uses these names is built. The strings are the keys the
// functions are found by, so renaming one breaks data stored under the old name. All the functions
// share one signature, which lets the AddPlain instances be registered like the rest.
void RegisterComponentTypes() {
  ComponentTypes::Register("RectTransform", &AddRectTransform);
  ComponentTypes::Register("Canvas", &AddCanvas);
  ComponentTypes::Register("CanvasScaler", &AddCanvasScaler);
  ComponentTypes::Register("GraphicRaycaster", &AddPlain<GraphicRaycaster>);
  ComponentTypes::Register("RectMask2D", &AddPlain<RectMask2D>);
  ComponentTypes::Register("Mask", &AddMask);
  ComponentTypes::Register("Image", &AddImage);
  ComponentTypes::Register("Text", &AddText);
  ComponentTypes::Register("Button", &AddButton);
  ComponentTypes::Register("InputField", &AddInputField);
}

}  // namespace Engine::UI
