#pragma once
// A generation counter for discarding superseded asynchronous results: take CurrOperId() after Begin(), and
// accept a late result only while IsCurrOperValid(id) holds. Begin and Cancel both move to the next
// generation (wrapping at 2^32). Not synchronised: use it on the thread that takes the results.
#include <cstdint>

namespace HarlGame::Core {

class AsyncOper {
 public:
  void Begin() { ++m_sessId; }
  void Cancel() { ++m_sessId; }
  std::uint32_t CurrOperId() const { return m_sessId; }
  bool IsCurrOperValid(std::uint32_t operId) const { return operId == m_sessId; }

 private:
  std::uint32_t m_sessId = 0;
};

}  // namespace HarlGame::Core
