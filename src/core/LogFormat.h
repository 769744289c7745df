#pragma once
// Composite formatting for log lines and messages: "x {0}" with 5 gives "x 5". Placeholders are positional
// {fmt} fields ({0}, {1:>4}, {{ for a brace); arguments may be of any type that has a text form:
//   - strings (std::string, std::string_view, C strings) as they are;
//   - bool as True or False;
//   - a type with a `ToString()` member, through it;
//   - numbers, and any type {fmt} can format;
//   - an enumeration without a formatter as its number;
//   - a pointer (raw, std::unique_ptr, std::shared_ptr) as the object it points to; a null one is absent.
// An absent argument formats as an empty text. ObjectText gives the text of a single logged object, where an
// absent object reads "<Null>".
#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include <fmt/args.h>
#include <fmt/format.h>

namespace HarlGame::Core {

template <class T>
concept HasToString = requires(const T& value) {
  { value.ToString() } -> std::convertible_to<std::string>;
};

using FormatArgs = fmt::dynamic_format_arg_store<fmt::format_context>;

namespace LogFormatDetail {

template <class T>
struct IsSmartPointer : std::false_type {};
template <class T, class D>
struct IsSmartPointer<std::unique_ptr<T, D>> : std::true_type {};
template <class T>
struct IsSmartPointer<std::shared_ptr<T>> : std::true_type {};

template <class T>
concept StringLike = std::is_convertible_v<const T&, std::string_view>;

template <class T>
concept ObjectPointer =
    !StringLike<T> &&
    ((std::is_pointer_v<T> && !std::is_void_v<std::remove_pointer_t<T>>) || IsSmartPointer<T>::value);

template <class T>
inline constexpr bool kNoTextForm = false;

}  // namespace LogFormatDetail

// Appends `value` in its text form to an argument list.
template <class T>
void PushFormatArg(FormatArgs& store, const T& value) {
  using namespace LogFormatDetail;
  if constexpr (std::is_same_v<T, std::nullptr_t>) {
    store.push_back(std::string_view());
  } else if constexpr (std::is_same_v<T, bool>) {
    store.push_back(std::string_view(value ? "True" : "False"));
  } else if constexpr (StringLike<T>) {
    if constexpr (std::is_pointer_v<T>) {
      if (value == nullptr) {
        store.push_back(std::string_view());
        return;
      }
    }
    store.push_back(std::string_view(value));
  } else if constexpr (HasToString<T>) {
    store.push_back(std::string(value.ToString()));
  } else if constexpr (ObjectPointer<T>) {
    if (value == nullptr) {
      store.push_back(std::string_view());
    } else {
      PushFormatArg(store, *value);
    }
  } else if constexpr (std::is_arithmetic_v<T>) {
    store.push_back(value);
  } else if constexpr (fmt::is_formattable<T>::value) {
    store.push_back(std::cref(value));
  } else if constexpr (std::is_enum_v<T>) {
    store.push_back(static_cast<std::underlying_type_t<T>>(value));
  } else {
    static_assert(kNoTextForm<T>,
                  "this type has no text form: give it a ToString() member or a fmt::formatter");
  }
}

// Formats with an argument list; a malformed format or a placeholder without an argument raises
// Engine::ArgumentError naming the format.
std::string VFormatComposite(std::string_view format, const FormatArgs& args);

template <class... Args>
std::string FormatComposite(std::string_view format, const Args&... args) {
  FormatArgs store;
  store.reserve(sizeof...(Args), 0);
  (PushFormatArg(store, args), ...);
  return VFormatComposite(format, store);
}

// The text of one logged object: a string unchanged (no placeholder is expanded), "<Null>" when absent.
template <class T>
std::string ObjectText(const T& value) {
  using namespace LogFormatDetail;
  if constexpr (std::is_same_v<T, std::nullptr_t>) {
    return "<Null>";
  } else if constexpr (StringLike<T>) {
    if constexpr (std::is_pointer_v<T>) {
      if (value == nullptr) return "<Null>";
    }
    return std::string(std::string_view(value));
  } else if constexpr (ObjectPointer<T>) {
    if (value == nullptr) return "<Null>";
    return ObjectText(*value);
  } else {
    return FormatComposite("{0}", value);
  }
}

}  // namespace HarlGame::Core
