#pragma once
// Shared variables: named values of a tree that its tasks read and write (a target position, a counter).
// The behaviour holds one object per name; tasks and scripts that hold it see every change. Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include <glm/vec3.hpp>

#include "engine/assets/AssetPayloads.h"

namespace Engine::Bt {

class SharedVariable {
 public:
  virtual ~SharedVariable() = default;
  const std::string& Name() const { return m_name; }
  void SetName(std::string name) { m_name = std::move(name); }
  virtual AssetPayloads::SharedValue GetValue() const = 0;
  // Takes a value of the variable's own type; raises InvalidCastError for another type.
  virtual void SetValue(const AssetPayloads::SharedValue& value) = 0;

  // A variable of the value's type.
  static std::shared_ptr<SharedVariable> Make(std::string name, const AssetPayloads::SharedValue& value);

 private:
  std::string m_name;
};

template <class T>
class SharedOf : public SharedVariable {
 public:
  SharedOf() = default;
  explicit SharedOf(T value) : Value(std::move(value)) {}
  AssetPayloads::SharedValue GetValue() const override { return Value; }
  void SetValue(const AssetPayloads::SharedValue& value) override;
  T Value{};
};

using SharedBool = SharedOf<bool>;
using SharedInt = SharedOf<std::int32_t>;
using SharedFloat = SharedOf<float>;
using SharedString = SharedOf<std::string>;
using SharedVector3 = SharedOf<glm::vec3>;

}  // namespace Engine::Bt
