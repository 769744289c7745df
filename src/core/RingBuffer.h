#pragma once
// A byte ring buffer of fixed size. Head is the oldest stored byte, tail where the next pushed byte goes;
// head equal to tail means empty, so one slot always stays free and at most size - 1 bytes are stored.
//
// PushData refuses data that does not fit (warning "ring buffer is full now, in data[{0}] new data[{1}]")
// and stores nothing; FetchData returns at most what is stored. A source or destination span too small for
// the requested bytes raises Engine::OutOfRangeError before any index changes.
// Not synchronised: one thread per instance.
#include <cstdint>
#include <span>
#include <vector>

namespace HarlGame::Core {

class RingBuffer {
 public:
  // A size of 0 or less leaves the buffer without storage: it then accepts nothing.
  explicit RingBuffer(int maxSize);

  int GetDataLen() const;
  int GetCapacity() const { return m_buffMaxSize - 1; }
  int GetDbgTail() const { return m_buffTail; }
  bool CanPushData(int dataLen) const { return dataLen + GetDataLen() < m_buffMaxSize; }

  // Stores src[offset, offset + dataLen); false (and a warning) when it does not fit.
  bool PushData(std::span<const std::uint8_t> src, int offset, int dataLen);
  // Moves up to dataLen stored bytes to dest[offset...]; returns how many.
  int FetchData(std::span<std::uint8_t> dest, int offset, int dataLen);
  // Forgets the contents (the bytes are not erased).
  void Clear();

 protected:
  bool Init(int maxSize);

 private:
  std::vector<std::uint8_t> m_buff;
  int m_buffHead = 0;
  int m_buffTail = 0;
  int m_buffMaxSize = 0;
};

}  // namespace HarlGame::Core
