// Decoding keeps memory to what the output needs, whatever the header claims. A stream's dictionary size
// is only an upper bound of how far back its matches reach, and no match reaches before the start of the
// output, so the header handed to liblzma has its dictionary size lowered to the output bound: a header
// claiming a 4 GiB dictionary for a few kilobytes of scripts then costs a few kilobytes. Likewise the
// output buffer is sized from the declared size only while that is believable for the input's size.
#include "lua/Lzma.h"

#include <lzma.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>

namespace HarlGame::Lzma {
namespace {

constexpr std::uint64_t kUnknownSize = std::numeric_limits<std::uint64_t>::max();
constexpr std::uint32_t kMinDictionary = 4096;
constexpr std::size_t kMinGrowStep = 64 * 1024;
// Output per input byte taken on trust from a declared size, and the first guess without one.
constexpr std::size_t kBelievableRatio = 1024;
constexpr std::size_t kFirstGuessRatio = 4;

std::uint32_t ReadU32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

std::uint64_t ReadU64(const std::uint8_t* p) {
  return static_cast<std::uint64_t>(ReadU32(p)) | static_cast<std::uint64_t>(ReadU32(p + 4)) << 32;
}

void WriteU32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void WriteU64(std::uint8_t* p, std::uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}

[[noreturn]] void ThrowCorrupt(const std::string& what) {
  throw DecodeError(DecodeError::Kind::Corrupt, "corrupt LZMA stream: " + what);
}

[[noreturn]] void ThrowForCode(lzma_ret ret) {
  switch (ret) {
    case LZMA_FORMAT_ERROR:
      ThrowCorrupt("invalid header");
    case LZMA_OPTIONS_ERROR:
      ThrowCorrupt("unsupported properties");
    case LZMA_DATA_ERROR:
      ThrowCorrupt("the coded data are damaged");
    case LZMA_BUF_ERROR:
      ThrowCorrupt("the stream is cut off");
    case LZMA_MEM_ERROR:
    case LZMA_MEMLIMIT_ERROR:
      ThrowCorrupt("not enough memory to decode it");
    default:
      ThrowCorrupt("liblzma error " + std::to_string(static_cast<int>(ret)));
  }
}

struct StreamGuard {
  lzma_stream stream = LZMA_STREAM_INIT;
  ~StreamGuard() { lzma_end(&stream); }
};

}  // namespace

struct AloneDecoder::State {
  StreamGuard guard;
  std::array<std::uint8_t, kAloneHeaderSize> header{};
  std::span<const std::uint8_t> data;  // the coded data after the header
  std::size_t fed = 0;                 // bytes of `data` handed to liblzma so far
  bool headerFed = false;
  bool ended = false;
  std::size_t maxOutput = 0;
  std::uint64_t outputBound = 0;
  bool declared = false;
};

AloneDecoder::AloneDecoder(std::span<const std::uint8_t> stream, std::size_t maxOutput)
    : m(std::make_unique<State>()) {
  if (stream.size() < kAloneHeaderSize) {
    ThrowCorrupt(std::to_string(stream.size()) + " bytes, shorter than its " +
                 std::to_string(kAloneHeaderSize) + "-byte header");
  }
  const std::uint64_t declared = ReadU64(stream.data() + 5);
  m->declared = declared != kUnknownSize;
  if (m->declared && static_cast<std::int64_t>(declared) < 0) {
    ThrowCorrupt("negative uncompressed size " + std::to_string(static_cast<std::int64_t>(declared)));
  }
  if (m->declared && declared > maxOutput) {
    throw DecodeError(DecodeError::Kind::OutputTooLarge, "the LZMA stream declares " +
                                                             std::to_string(declared) + " bytes, more than " +
                                                             std::to_string(maxOutput));
  }
  m->maxOutput = maxOutput;
  m->outputBound = m->declared ? declared : maxOutput;
  std::memcpy(m->header.data(), stream.data(), kAloneHeaderSize);
  const std::uint32_t dictionary = static_cast<std::uint32_t>(std::max<std::uint64_t>(
      kMinDictionary, std::min<std::uint64_t>(ReadU32(m->header.data() + 1), m->outputBound)));
  WriteU32(m->header.data() + 1, dictionary);
  m->data = stream.subspan(kAloneHeaderSize);
  if (const lzma_ret ret = lzma_alone_decoder(&m->guard.stream, UINT64_MAX); ret != LZMA_OK)
    ThrowForCode(ret);
  m->guard.stream.next_in = m->header.data();
  m->guard.stream.avail_in = m->header.size();
}

AloneDecoder::~AloneDecoder() = default;

std::size_t AloneDecoder::Read(std::span<std::uint8_t> out) {
  lzma_stream& s = m->guard.stream;
  s.next_out = out.data();
  s.avail_out = out.size();
  while (!m->ended && s.avail_out > 0) {
    if (s.avail_in == 0) {
      m->headerFed = true;
      const std::size_t piece = std::min(kInputPiece, m->data.size() - m->fed);
      s.next_in = m->data.data() + m->fed;
      s.avail_in = piece;
      m->fed += piece;
    }
    const bool last = m->headerFed && m->fed == m->data.size();
    const lzma_ret ret = lzma_code(&s, last ? LZMA_FINISH : LZMA_RUN);
    if (s.total_out > m->maxOutput) {
      throw DecodeError(DecodeError::Kind::OutputTooLarge,
                        "the LZMA stream decodes to more than " + std::to_string(m->maxOutput) + " bytes");
    }
    if (ret == LZMA_STREAM_END) {
      m->ended = true;
    } else if (ret == LZMA_BUF_ERROR) {
      // No progress with output room left: the input has run out.
      if (s.avail_in == 0 && last) ThrowForCode(ret);
    } else if (ret != LZMA_OK) {
      ThrowForCode(ret);
    }
  }
  return out.size() - s.avail_out;
}

bool AloneDecoder::Ended() const {
  return m->ended;
}

std::size_t AloneDecoder::Consumed() const {
  if (!m->headerFed) return kAloneHeaderSize - m->guard.stream.avail_in;
  return kAloneHeaderSize + m->fed - m->guard.stream.avail_in;
}

std::uint64_t AloneDecoder::OutputBound() const {
  return m->outputBound;
}

bool AloneDecoder::SizeDeclared() const {
  return m->declared;
}

std::vector<std::uint8_t> DecodeAlone(std::span<const std::uint8_t> stream, std::size_t maxOutput,
                                      const std::function<void(std::size_t)>& consumed) {
  AloneDecoder decoder(stream, maxOutput);
  // The output buffer starts at the declared size when that is a believable expansion of the input, and
  // grows in steps otherwise, so a damaged header cannot make a few bytes cost gigabytes. One spare byte
  // past the bound tells "exactly at the limit" from "beyond it" without a second pass.
  const std::uint64_t outputBound = decoder.OutputBound();
  const std::size_t capacity = outputBound >= std::numeric_limits<std::size_t>::max()
                                   ? std::numeric_limits<std::size_t>::max()
                                   : static_cast<std::size_t>(outputBound) + 1;
  const std::size_t believable =
      stream.size() > std::numeric_limits<std::size_t>::max() / kBelievableRatio
          ? std::numeric_limits<std::size_t>::max()
          : std::max(kMinGrowStep,
                     stream.size() * (decoder.SizeDeclared() ? kBelievableRatio : kFirstGuessRatio));
  std::vector<std::uint8_t> out(std::min(capacity, believable));
  std::size_t used = 0;
  // Steps of a few input pieces' worth of output, so that `consumed` hears of progress as it happens.
  constexpr std::size_t kOutputStep = 4 * AloneDecoder::kInputPiece;
  while (!decoder.Ended()) {
    if (used == out.size()) {
      if (out.size() >= capacity) break;  // the next Read would only find that the limit is passed
      out.resize(std::min(capacity, used + std::max(kMinGrowStep, used)));
    }
    used +=
        decoder.Read(std::span<std::uint8_t>(out).subspan(used, std::min(kOutputStep, out.size() - used)));
    if (consumed) consumed(decoder.Consumed());
  }
  if (!decoder.Ended()) {
    // The buffer holds maxOutput + 1 bytes or the stream goes on past its limit.
    std::uint8_t probe = 0;
    decoder.Read(std::span<std::uint8_t>(&probe, 1));
  }
  out.resize(used);
  return out;
}

std::vector<std::uint8_t> EncodeAlone(std::span<const std::uint8_t> data, std::uint32_t preset) {
  lzma_options_lzma options;
  if (lzma_lzma_preset(&options, preset)) {
    throw Engine::ArgumentError("LZMA preset " + std::to_string(preset) + " is not 0-9");
  }
  // A dictionary larger than the data buys nothing and costs every reader the memory.
  options.dict_size = static_cast<std::uint32_t>(
      std::clamp<std::uint64_t>(data.size(), LZMA_DICT_SIZE_MIN, options.dict_size));

  StreamGuard guard;
  lzma_stream& s = guard.stream;
  if (lzma_alone_encoder(&s, &options) != LZMA_OK) {
    throw Engine::Error("LZMA encoder could not start (out of memory)");
  }
  std::vector<std::uint8_t> out(kAloneHeaderSize + data.size() + data.size() / 64 + 1024);
  s.next_in = data.data();
  s.avail_in = data.size();
  s.next_out = out.data();
  s.avail_out = out.size();
  for (;;) {
    const lzma_ret ret = lzma_code(&s, LZMA_FINISH);
    if (ret == LZMA_STREAM_END) break;
    if (ret != LZMA_OK)
      throw Engine::Error("LZMA encoder failed (liblzma error " + std::to_string(ret) + ")");
    if (s.avail_out == 0) {
      const std::size_t used = out.size();
      out.resize(used * 2);
      s.next_out = out.data() + used;
      s.avail_out = out.size() - used;
    }
  }
  out.resize(static_cast<std::size_t>(s.total_out));
  // liblzma writes "unknown size"; recording it lets readers allocate the output once.
  WriteU64(out.data() + 5, data.size());
  return out;
}

}  // namespace HarlGame::Lzma
