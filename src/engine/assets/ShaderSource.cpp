/*
 * Walks the shader text once, line by line. The first word of a line picks either a directive,
 * which changes the program or its newest pass, or the current section, whose GLSL buffer takes
 * the line. Shared and per-stage text are gathered apart and joined by Complete only after the
 * last line, once a pass is known to have both stages. The first error ends the parse and is
 * returned without a program, so a half-filled one never gets out.
 */
#include "engine/assets/ShaderSource.h"

#include <array>
#include <charconv>
#include <cstdlib>
#include <utility>

#include <fmt/format.h>

namespace Engine {

namespace {

constexpr std::array<std::pair<std::string_view, BlendFactor>, 10> kBlendFactors = {{
    {"Zero", BlendFactor::Zero},
    {"One", BlendFactor::One},
    {"SrcColor", BlendFactor::SrcColor},
    {"OneMinusSrcColor", BlendFactor::OneMinusSrcColor},
    {"SrcAlpha", BlendFactor::SrcAlpha},
    {"OneMinusSrcAlpha", BlendFactor::OneMinusSrcAlpha},
    {"DstColor", BlendFactor::DstColor},
    {"OneMinusDstColor", BlendFactor::OneMinusDstColor},
    {"DstAlpha", BlendFactor::DstAlpha},
    {"OneMinusDstAlpha", BlendFactor::OneMinusDstAlpha},
}};

// Matching is case-sensitive, so "off" is lower case here while the comparison names are
// capitalised.
constexpr std::array<std::pair<std::string_view, CompareFunction>, 9> kCompares = {{
    {"Never", CompareFunction::Never},
    {"Less", CompareFunction::Less},
    {"Equal", CompareFunction::Equal},
    {"LEqual", CompareFunction::LEqual},
    {"Greater", CompareFunction::Greater},
    {"NotEqual", CompareFunction::NotEqual},
    {"GEqual", CompareFunction::GEqual},
    {"Always", CompareFunction::Always},
    {"off", CompareFunction::Disabled},
}};

// A linear search for the exact word. No entry has an empty name, so a missing argument fails like
// an unknown one.
template <class T, std::size_t N>
std::optional<T> Lookup(const std::array<std::pair<std::string_view, T>, N>& table, std::string_view word) {
  for (const auto& [name, value] : table) {
    if (name == word) return value;
  }
  return std::nullopt;
}

// The set includes '\r' because the parser splits at '\n' only; CRLF text would otherwise leave it
// on the last word.
std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The words are views into the given text, which must outlive them. Trimming before each word
// makes a run of blanks count as one separator, so no empty word is produced.
std::vector<std::string_view> Words(std::string_view text) {
  std::vector<std::string_view> words;
  while (!(text = Trim(text)).empty()) {
    const auto end = text.find_first_of(" \t");
    words.push_back(text.substr(0, end));
    // The last word reaches the end of the text; substr(npos) below would throw.
    if (end == std::string_view::npos) break;
    text = text.substr(end);
  }
  return words;
}

// A stage that contains "#version" comes back untouched, so it does not receive the common lines
// either. Otherwise the version line goes first, ahead of the common text, because GLSL ES
// requires it there.
std::string Complete(const std::string& common, const std::string& stage) {
  if (stage.find("#version") != std::string::npos) return stage;
  return "#version 300 es\nprecision highp float;\nprecision highp int;\n" + common + stage;
}

enum class Section { Common, PassHeader, Vertex, Fragment };

}  // namespace

ShaderParseResult ParseShaderSource(std::string_view text) {
  ShaderProgramSource program;
  std::string common;
  // Grows in step with program.passes, so the same index, and back(), mean the same pass in both.
  std::vector<std::pair<std::string, std::string>> stages;  // per pass: vertex, fragment
  Section section = Section::Common;
  int lineNumber = 0;
  // Captures lineNumber by reference, so the message carries the line being parsed when it is
  // called, counted from 1.
  auto fail = [&](const std::string& why) {
    return ShaderParseResult{std::nullopt, fmt::format("line {}: {}", lineNumber, why)};
  };

  while (!text.empty()) {
    // A last line without '\n' gives npos: the line is then the whole rest, and emptying the text
    // ends the loop.
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++lineNumber;
    const std::vector<std::string_view> words = Words(line);
    const std::string_view directive = words.empty() ? std::string_view{} : words.front();
    // Gives an empty view past the last word, so the directives below can ask for arguments
    // without checking the count.
    auto argument = [&](std::size_t i) { return i < words.size() ? words[i] : std::string_view{}; };

    if (directive == "#pass") {
      program.passes.push_back(ShaderPass{});
      program.passes.back().name = std::string(argument(1));
      stages.emplace_back();
      section = Section::PassHeader;
    } else if (directive == "#queue") {
      if (!program.passes.empty()) return fail("#queue belongs before the first #pass");
      const std::string_view value = argument(1);
      // An empty argument and a number too large for an int both set an error code and are refused
      // here.
      if (std::from_chars(value.data(), value.data() + value.size(), program.renderQueue).ec != std::errc{})
        return fail(fmt::format("'{}' is not a render queue number", value));
    } else if (directive == "#default") {
      if (!program.passes.empty()) return fail("#default belongs before the first #pass");
      // The count includes the directive and the name, so 3 to 6 words mean one to four numbers
      // and i - 2 stays within 0 to 3. "#default _Scale 2 0.5" stores {2, 0.5, 0, 0}.
      if (words.size() < 3 || words.size() > 6) return fail("#default takes a name and one to four numbers");
      ShaderDefault value{std::string(words[1]), {}};
      for (std::size_t i = 2; i < words.size(); ++i) {
        // strtof needs a terminated string, which a view into the text is not.
        const std::string number(words[i]);
        char* stop = nullptr;
        value.value[i - 2] = std::strtof(number.c_str(), &stop);
        // The whole word must be consumed: "1.0f" stops at the 'f' and is refused.
        if (stop == number.c_str() || *stop != '\0') return fail(fmt::format("'{}' is not a number", number));
      }
      program.defaults.push_back(std::move(value));
    } else if (directive == "#vertex" || directive == "#fragment") {
      if (program.passes.empty()) return fail(fmt::format("{} outside a #pass", directive));
      section = directive == "#vertex" ? Section::Vertex : Section::Fragment;
    } else if (directive == "#blend" || directive == "#ztest" || directive == "#zwrite" ||
               directive == "#cull") {
      // Being in a pass header also guarantees that a pass exists for back() below.
      if (section != Section::PassHeader)
        return fail(fmt::format("{} belongs after #pass, before #vertex", directive));
      ShaderPass& pass = program.passes.back();
      if (directive == "#blend") {
        if (argument(1) == "off") {
          pass.blend = false;
        } else {
          auto src = Lookup(kBlendFactors, argument(1));
          auto dst = Lookup(kBlendFactors, argument(2));
          if (!src || !dst)
            return fail(fmt::format("unknown blend factors '{} {}'", argument(1), argument(2)));
          pass.blend = true;
          pass.blendSrc = *src;
          pass.blendDst = *dst;
        }
      } else if (directive == "#ztest") {
        auto compare = Lookup(kCompares, argument(1));
        if (!compare) return fail(fmt::format("unknown depth test '{}'", argument(1)));
        pass.zTest = *compare;
      } else if (directive == "#zwrite") {
        if (argument(1) != "on" && argument(1) != "off") return fail("#zwrite takes on or off");
        pass.zWrite = argument(1) == "on";
      } else {
        const std::string_view mode = argument(1);
        if (mode == "back")
          pass.cull = CullMode::Back;
        else if (mode == "front")
          pass.cull = CullMode::Front;
        else if (mode == "off")
          pass.cull = CullMode::Off;
        else
          return fail(fmt::format("unknown cull mode '{}'", mode));
      }
    } else {
      // Words that are not directives of this format, such as #define or #version, also arrive
      // here and are kept as GLSL. The target stays null in a pass header, where only blank lines
      // are accepted, and those are dropped.
      std::string* target = nullptr;
      switch (section) {
        case Section::Common:
          target = &common;
          break;
        case Section::PassHeader:
          if (!Trim(line).empty()) return fail("GLSL before #vertex or #fragment");
          break;
        case Section::Vertex:
          target = &stages.back().first;
          break;
        case Section::Fragment:
          target = &stages.back().second;
          break;
      }
      if (target != nullptr) {
        // The line is kept untrimmed and gets back the '\n' that splitting removed, since GLSL
        // preprocessor lines end at a newline.
        target->append(line);
        target->push_back('\n');
      }
    }
  }
  // This error and the one below concern the whole text, so they carry no line number; the pass
  // index below counts from 0.
  if (program.passes.empty()) return ShaderParseResult{std::nullopt, "the shader has no #pass"};
  for (std::size_t i = 0; i < program.passes.size(); ++i) {
    if (stages[i].first.empty() || stages[i].second.empty())
      return ShaderParseResult{std::nullopt, fmt::format("pass {} lacks a #vertex or #fragment stage", i)};
    program.passes[i].vertex = Complete(common, stages[i].first);
    program.passes[i].fragment = Complete(common, stages[i].second);
  }
  return ShaderParseResult{std::move(program), {}};
}

}  // namespace Engine
