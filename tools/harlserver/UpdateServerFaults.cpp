/*
 * Converts fault rules between their text form and the structures that hold them, and tests
 * whether a rule covers a request path. ParseFaultRule cuts the path from the options and hands
 * each option to ApplyOption, which fills the one rule in place and reads its numbers through
 * ParseNumber. FormatFaultRule goes the other way and leaves the options to FormatFault. Bad input
 * ends in std::invalid_argument, and the functions share no state.
 */
#include "UpdateServerFaults.h"

#include <charconv>
#include <stdexcept>

namespace HarlServer {
namespace {

// The option name serves only the error message. from_chars accepts no sign or leading space here
// and reports a value too large for 64 bits through ec.
std::uint64_t ParseNumber(std::string_view option, std::string_view value) {
  std::uint64_t number = 0;
  const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), number);
  // Comparing the end refuses trailing text: "200ms" yields 200 but stops at the "m".
  if (value.empty() || ec != std::errc() || end != value.data() + value.size())
    throw std::invalid_argument("fault option " + std::string(option) + " needs a number, not \"" +
                                std::string(value) + "\"");
  return number;
}

void ApplyOption(UpdateFaultRule& rule, std::string_view option) {
  // "delay=200" splits into "delay" and "200". An option with "=" and nothing after it counts as
  // having a value, so "no-length=" is refused by takesNoValue and "delay=" by ParseNumber.
  const std::size_t equals = option.find('=');
  const std::string_view name = option.substr(0, equals);
  const bool hasValue = equals != std::string_view::npos;
  const std::string_view value = hasValue ? option.substr(equals + 1) : std::string_view{};
  const auto needsValue = [&] {
    if (!hasValue) throw std::invalid_argument("fault option " + std::string(name) + " needs =VALUE");
  };
  const auto takesNoValue = [&] {
    if (hasValue) throw std::invalid_argument("fault option " + std::string(name) + " takes no value");
  };
  UpdateFault& fault = rule.fault;
  if (name == "delay") {
    needsValue();
    fault.delay = std::chrono::milliseconds(ParseNumber(name, value));
  } else if (name == "status") {
    needsValue();
    const std::uint64_t status = ParseNumber(name, value);
    // Checked while still 64 bits wide, so the cast to int below cannot change the value. It also
    // keeps out 0, which in a rule means serving the file.
    if (status < 100 || status > 599) throw std::invalid_argument("fault status must be 100..599");
    fault.status = static_cast<int>(status);
  } else if (name == "stall-after") {
    needsValue();
    fault.stallAfter = ParseNumber(name, value);
  } else if (name == "drop-after") {
    needsValue();
    fault.dropAfter = ParseNumber(name, value);
  } else if (name == "declare-length") {
    needsValue();
    fault.declareLength = ParseNumber(name, value);
  } else if (name == "times") {
    needsValue();
    const std::uint64_t times = ParseNumber(name, value);
    // Zero is refused because a stored 0 means the rule has no limit; the upper bound keeps the
    // value within int.
    if (times == 0 || times > 1'000'000'000) throw std::invalid_argument("fault times must be 1 or more");
    rule.times = static_cast<int>(times);
  } else if (name == "no-length") {
    takesNoValue();
    fault.noLength = true;
  } else if (name == "ignore-range") {
    takesNoValue();
    fault.ignoreRange = true;
  } else if (name == "wrong-range") {
    takesNoValue();
    fault.wrongRange = true;
  } else {
    throw std::invalid_argument("unknown fault option \"" + std::string(name) + "\"");
  }
}

}  // namespace

bool UpdateFaultRule::Matches(std::string_view requestPath) const {
  if (!path.empty() && path.back() == '*')
    return requestPath.substr(0, path.size() - 1) == std::string_view(path).substr(0, path.size() - 1);
  return requestPath == path;
}

UpdateFaultRule ParseFaultRule(std::string_view text) {
  // Options never hold a colon, so the last one ends the path (which may hold colons itself).
  const std::size_t colon = text.rfind(':');
  // The test for a colon at 0 also guarantees a non-empty path, which the call to front() below
  // relies on.
  if (colon == std::string_view::npos || colon == 0 || colon + 1 == text.size())
    throw std::invalid_argument("fault rule \"" + std::string(text) + "\" is not PATH:OPTION[,OPTION...]");
  UpdateFaultRule rule;
  rule.path = text.substr(0, colon);
  if (rule.path != "*" && rule.path.front() != '/')
    throw std::invalid_argument("fault path \"" + rule.path + "\" must be * or start with /");
  std::string_view options = text.substr(colon + 1);
  while (!options.empty()) {
    const std::size_t comma = options.find(',');
    const std::string_view option = options.substr(0, comma);
    if (option.empty()) throw std::invalid_argument("empty fault option in \"" + std::string(text) + "\"");
    ApplyOption(rule, option);
    // Without a comma the option was the last one, so everything is removed and the loop ends.
    options.remove_prefix(comma == std::string_view::npos ? options.size() : comma + 1);
  }
  return rule;
}

std::string FormatFault(const UpdateFault& fault) {
  std::string text;
  const auto add = [&text](const std::string& option) {
    if (!text.empty()) text += ',';
    text += option;
  };
  if (fault.delay.count() > 0) add("delay=" + std::to_string(fault.delay.count()));
  if (fault.status != 0) add("status=" + std::to_string(fault.status));
  // The optional fields are tested for presence, not value, so stall-after=0 is still written.
  if (fault.stallAfter) add("stall-after=" + std::to_string(*fault.stallAfter));
  if (fault.dropAfter) add("drop-after=" + std::to_string(*fault.dropAfter));
  if (fault.declareLength) add("declare-length=" + std::to_string(*fault.declareLength));
  if (fault.noLength) add("no-length");
  if (fault.ignoreRange) add("ignore-range");
  if (fault.wrongRange) add("wrong-range");
  return text;
}

std::string FormatFaultRule(const UpdateFaultRule& rule) {
  std::string text = rule.path;
  text += ':';
  text += FormatFault(rule.fault);
  if (rule.times > 0) {
    // A fault without options leaves the text ending in the colon, and then no comma is due:
    // "*:times=2" against "*:no-length,times=2".
    if (text.back() != ':') text += ',';
    text += "times=";
    text += std::to_string(rule.times);
  }
  return text;
}

}  // namespace HarlServer
