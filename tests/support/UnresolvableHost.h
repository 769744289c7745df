#pragma once
// A host name that fails to resolve on every machine without asking the name service: its first label is
// longer than the 63 octets a DNS name allows, so the resolver refuses it before it builds a query, and no
// hosts file can list it. Tests of resolution failures use it instead of a name some server must deny.
#include <string>

namespace TestSupport {

inline const std::string kUnresolvableHost = std::string(64, 'x') + ".invalid";

}  // namespace TestSupport
