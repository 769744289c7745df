/*
 * Builds clips and controllers from JSON text. Both parsers go through ParseWith, which parses the
 * text, checks the header, creates the object and lets a fill function read the content into it.
 * Helpers report a problem by throwing, as the JSON library itself does for missing or mistyped
 * fields, and ParseWith turns the exception into the result's error text. State, parameter and
 * clip names are resolved while reading, so a misspelt reference fails the parse instead of
 * surfacing during playback.
 */
#include "engine/anim/AnimationJson.h"

#include <limits>
#include <stdexcept>
#include <utility>

#include <nlohmann/json.hpp>

namespace Engine {

namespace {

using Json = nlohmann::json;

// Thrown inside this file only, and turned into the error text of the result.
struct FormatError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

void CheckHeader(const Json& doc, const char* format) {
  // Comes first because value() below throws a less helpful type error on anything that is not an
  // object.
  if (!doc.is_object()) throw FormatError("the document is not a JSON object");
  if (doc.value("format", std::string()) != format)
    throw FormatError(std::string("'format' must be \"") + format + "\"");
  // A missing version reads as 0 and is refused like a wrong one.
  if (doc.value("version", 0) != 1) throw FormatError("'version' must be 1");
}

// The fallback covers an absent key only; a name that is present but unknown is an error. Once and
// Clamp share one enum value, so both names give the same mode.
WrapMode WrapOf(const Json& node, const char* key, WrapMode fallback) {
  if (!node.contains(key)) return fallback;
  const std::string name = node.at(key).get<std::string>();
  if (name == "Default") return WrapMode::Default;
  if (name == "Once") return WrapMode::Once;
  if (name == "Clamp") return WrapMode::Clamp;
  if (name == "Loop") return WrapMode::Loop;
  if (name == "PingPong") return WrapMode::PingPong;
  if (name == "ClampForever") return WrapMode::ClampForever;
  throw FormatError(std::string("'") + key + "' has no wrap mode \"" + name + "\"");
}

float Tangent(const Json& value) {
  // JSON has no infinity: "step" stands for it.
  if (value.is_string() && value.get<std::string>() == "step") return std::numeric_limits<float>::infinity();
  // Any other string makes get throw, so a misspelt "step" is reported rather than read as a
  // number.
  return value.get<float>();
}

// Reads both spellings of a key. The array form has no place for weights, so such keys keep the
// defaults of 1/3 and None.
Keyframe KeyOf(const Json& node) {
  Keyframe key;
  if (node.is_array()) {
    if (node.size() != 2 && node.size() != 4)
      throw FormatError("a key array is [time, value] or [time, value, in, out]");
    key.time = node[0].get<float>();
    key.value = node[1].get<float>();
    if (node.size() == 4) {
      key.inTangent = Tangent(node[2]);
      key.outTangent = Tangent(node[3]);
    }
    return key;
  }
  key.time = node.at("time").get<float>();
  key.value = node.at("value").get<float>();
  if (node.contains("in")) key.inTangent = Tangent(node.at("in"));
  if (node.contains("out")) key.outTangent = Tangent(node.at("out"));
  // The key's own default is passed as the fallback, so an absent weight stays at 1/3.
  key.inWeight = node.value("inWeight", key.inWeight);
  key.outWeight = node.value("outWeight", key.outWeight);
  const std::string weighted = node.value("weighted", std::string("None"));
  if (weighted == "None")
    key.weightedMode = WeightedMode::None;
  else if (weighted == "In")
    key.weightedMode = WeightedMode::In;
  else if (weighted == "Out")
    key.weightedMode = WeightedMode::Out;
  else if (weighted == "Both")
    key.weightedMode = WeightedMode::Both;
  else
    throw FormatError("'weighted' is None, In, Out or Both, not \"" + weighted + "\"");
  return key;
}

void FillClip(AnimationClip& clip, const Json& doc) {
  // This is a lower bound, not a cut: with "length" 1 and a last key at 2, the clip's Length() is
  // 2.
  if (doc.contains("length")) clip.SetLength(doc.at("length").get<float>());
  clip.frameRate = doc.value("frameRate", clip.frameRate);
  clip.wrapMode = WrapOf(doc, "wrapMode", WrapMode::Once);
  for (const Json& curve : doc.value("curves", Json::array())) {
    std::vector<Keyframe> keys;
    for (const Json& key : curve.at("keys")) keys.push_back(KeyOf(key));
    // SetCurve takes an empty curve as a removal, so without this test a curve lacking keys would
    // vanish silently.
    if (keys.empty()) throw FormatError("a curve has no keys");
    // The constructor sorts the keys, so the document may list them in any order.
    AnimationCurve shaped(std::move(keys));
    shaped.preWrapMode = WrapOf(curve, "preWrap", WrapMode::Clamp);
    shaped.postWrapMode = WrapOf(curve, "postWrap", WrapMode::Clamp);
    // A later curve with the same path and property replaces the earlier one.
    clip.SetCurve(curve.value("path", std::string()), curve.at("property").get<std::string>(),
                  std::move(shaped));
  }
  for (const Json& event : doc.value("events", Json::array())) {
    clip.AddEvent(AnimationEvent{event.at("time").get<float>(), event.at("function").get<std::string>(),
                                 event.value("string", std::string()), event.value("float", 0.0f),
                                 event.value("int", 0)});
  }
}

AnimatorParameterType ParameterTypeOf(const std::string& name) {
  if (name == "Float") return AnimatorParameterType::Float;
  if (name == "Int") return AnimatorParameterType::Int;
  if (name == "Bool") return AnimatorParameterType::Bool;
  if (name == "Trigger") return AnimatorParameterType::Trigger;
  throw FormatError("a parameter type is Float, Int, Bool or Trigger, not \"" + name + "\"");
}

AnimatorConditionMode ConditionModeOf(const std::string& name) {
  if (name == "If") return AnimatorConditionMode::If;
  if (name == "IfNot") return AnimatorConditionMode::IfNot;
  if (name == "Greater") return AnimatorConditionMode::Greater;
  if (name == "Less") return AnimatorConditionMode::Less;
  if (name == "Equals") return AnimatorConditionMode::Equals;
  if (name == "NotEqual") return AnimatorConditionMode::NotEqual;
  throw FormatError("a condition mode is If, IfNot, Greater, Less, Equals or NotEqual, not \"" + name + "\"");
}

// Turns FindState's negative result into an error that names the layer, so callers can store the
// index without checking it.
int StateIndex(const AnimatorLayer& layer, const std::string& name) {
  const int index = layer.FindState(name);
  if (index < 0) throw FormatError("layer '" + layer.name + "' has no state \"" + name + "\"");
  return index;
}

void FillController(AnimatorController& controller, const Json& doc,
                    const std::function<AnimationClip*(std::string_view)>& findClip) {
  // Parameters are read before the layers because each transition condition is checked against
  // them.
  for (const Json& p : doc.value("parameters", Json::array())) {
    AnimatorParameter parameter;
    parameter.name = p.at("name").get<std::string>();
    parameter.type = ParameterTypeOf(p.value("type", std::string("Float")));
    if (p.contains("default")) {
      const Json& value = p.at("default");
      // A number fills both the float and the int default, the latter cut towards zero (2.7 gives
      // 2); a boolean fills the bool default. The parameter's type decides which one the animator
      // starts with.
      if (value.is_boolean()) {
        parameter.defaultBool = value.get<bool>();
      } else {
        parameter.defaultFloat = value.get<float>();
        parameter.defaultInt = static_cast<int>(parameter.defaultFloat);
      }
    }
    controller.parameters.push_back(std::move(parameter));
  }
  for (const Json& l : doc.at("layers")) {
    AnimatorLayer layer;
    layer.name = l.value("name", layer.name);
    layer.defaultWeight = l.value("weight", 1.0f);
    for (const Json& s : l.at("states")) {
      AnimatorState state;
      state.name = s.at("name").get<std::string>();
      // A state may leave out its clip, but one that is named has to resolve; with no findClip
      // function every name counts as unknown.
      if (s.contains("clip")) {
        const std::string clipName = s.at("clip").get<std::string>();
        AnimationClip* clip = findClip ? findClip(clipName) : nullptr;
        if (clip == nullptr)
          throw FormatError("state '" + state.name + "' names the unknown clip \"" + clipName + "\"");
        state.clip = Handle<AnimationClip>(clip);
      }
      state.speed = s.value("speed", 1.0f);
      state.tag = s.value("tag", std::string());
      state.loop = s.value("loop", false);
      layer.states.push_back(std::move(state));
    }
    // Checked before the default state is chosen, so that index 0 exists when no default is named.
    if (layer.states.empty()) throw FormatError("layer '" + layer.name + "' has no states");
    layer.defaultState =
        l.contains("defaultState") ? StateIndex(layer, l.at("defaultState").get<std::string>()) : 0;
    // Read after the layer's states, because both ends are looked up by name among them.
    for (const Json& t : l.value("transitions", Json::array())) {
      AnimatorTransition transition;
      const std::string from = t.at("from").get<std::string>();
      // The word "any" is reserved here and stored as -1, so a state with that name cannot be
      // given as a source.
      transition.from = from == "any" ? -1 : StateIndex(layer, from);
      transition.to = StateIndex(layer, t.at("to").get<std::string>());
      for (const Json& c : t.value("conditions", Json::array())) {
        const std::string parameter = c.at("parameter").get<std::string>();
        if (controller.FindParameter(parameter) < 0)
          throw FormatError("a condition names the unknown parameter \"" + parameter + "\"");
        transition.conditions.push_back(AnimatorCondition{
            parameter, ConditionModeOf(c.value("mode", std::string("If"))), c.value("threshold", 0.0f)});
      }
      // The presence of "exitTime" is itself the switch; without it the 1.0 below is stored but
      // not consulted by the animator.
      transition.hasExitTime = t.contains("exitTime");
      transition.exitTime = t.value("exitTime", 1.0f);
      // Seconds when fixedDuration is true, otherwise a share of the source state's length: 0.25
      // of a 2 second clip is 0.5 seconds.
      transition.duration = t.value("duration", 0.25f);
      transition.fixedDuration = t.value("fixedDuration", true);
      transition.offset = t.value("offset", 0.0f);
      transition.canTransitionToSelf = t.value("canTransitionToSelf", false);
      layer.transitions.push_back(std::move(transition));
    }
    controller.layers.push_back(std::move(layer));
  }
  // A missing "layers" key has already thrown in at(); this catches the empty list.
  if (controller.layers.empty()) throw FormatError("a controller needs at least one layer");
}

template <class T, class Fill>
Parsed<T> ParseWith(std::string_view json, const char* format, Fill&& fill) {
  Parsed<T> result;
  // Declared outside the try block so that the handler can destroy an object that was only partly
  // filled.
  T* made = nullptr;
  try {
    const Json doc = Json::parse(json);
    // Runs before the object is created, so a document of the wrong kind creates nothing.
    CheckHeader(doc, format);
    made = T::Create(
        doc.value("name", std::string(format == std::string_view("harl-clip") ? "clip" : "controller")));
    fill(*made, doc);
    // Set as the last step, so a failed parse returns a null value next to its error text.
    result.value = made;
  } catch (const std::exception& e) {
    if (made != nullptr) Object::DestroyImmediate(made);
    result.error = std::string(format) + ": " + e.what();
  }
  return result;
}

}  // namespace

Parsed<AnimationClip> ParseAnimationClip(std::string_view json) {
  return ParseWith<AnimationClip>(json, "harl-clip",
                                  [](AnimationClip& clip, const Json& doc) { FillClip(clip, doc); });
}

Parsed<AnimatorController> ParseAnimatorController(
    std::string_view json, const std::function<AnimationClip*(std::string_view)>& findClip) {
  // findClip is captured by reference, which works because ParseWith calls the function before it
  // returns.
  return ParseWith<AnimatorController>(
      json, "harl-controller",
      [&](AnimatorController& controller, const Json& doc) { FillController(controller, doc, findClip); });
}

}  // namespace Engine
