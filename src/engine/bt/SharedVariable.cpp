/*
 * Builds shared variables from stored values and guards assignment by type: the alternative a
 * value holds when Make sees it fixes the variable's type.
 */
#include "engine/bt/SharedVariable.h"

#include "engine/Errors.h"

namespace Engine::Bt {

template <class T>
void SharedOf<T>::SetValue(const AssetPayloads::SharedValue& value) {
  const T* typed = std::get_if<T>(&value);
  if (typed == nullptr) throw InvalidCastError("shared variable " + Name() + " holds another type");
  Value = *typed;
}

// SetValue is defined here and not in the header, so each type used elsewhere needs its
// instantiation.
template class SharedOf<bool>;
template class SharedOf<std::int32_t>;
template class SharedOf<float>;
template class SharedOf<std::string>;
template class SharedOf<glm::vec3>;

std::shared_ptr<SharedVariable> SharedVariable::Make(std::string name,
                                                     const AssetPayloads::SharedValue& value) {
  std::shared_ptr<SharedVariable> variable = std::visit(
      [](const auto& v) -> std::shared_ptr<SharedVariable> {
        // The lambda is compiled once per alternative, so a stored int32 yields a SharedInt.
        return std::make_shared<SharedOf<std::decay_t<decltype(v)>>>(v);
      },
      value);
  variable->SetName(std::move(name));
  return variable;
}

}  // namespace Engine::Bt
