/*
 * Turns the text of an HTTP request into checked values and supplies the fixed texts of an answer.
 * A request head goes through ParseRequestHead, its target through ParseTarget, and the decoded
 * path through RelativeFilePath; ResolveRange then needs the size of the file. That order matters
 * for paths, because the segments must be examined after percent-decoding. Unusable input is
 * reported through the return value, as an empty optional, an error status or a range kind, and no
 * state is kept between calls.
 */
#include "UpdateServerHttp.h"

#include <algorithm>
#include <charconv>

namespace HarlServer::Http {
namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  // The sizes are compared first because std::equal takes its length from `a` alone and would read
  // past a shorter `b`. Only ASCII letters are folded, whatever the locale.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) {
             return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
           };
           return lower(x) == lower(y);
         });
}

std::string_view Trim(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

// Token characters of a method or header name.
bool IsTokenChar(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

bool IsToken(std::string_view text) {
  // The empty text is refused explicitly, since all_of is true for an empty range.
  return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenChar);
}

// Takes one line off the front of `text`, without its CRLF or LF; empty when there is no line end.
std::optional<std::string_view> TakeLine(std::string_view& text) {
  // `text` is advanced only when a line end is found. An empty line gives an empty view, which
  // callers must tell apart from the nullopt of an unfinished line.
  const std::size_t end = text.find('\n');
  if (end == std::string_view::npos) return std::nullopt;
  std::string_view line = text.substr(0, end);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  text.remove_prefix(end + 1);
  return line;
}

std::optional<std::uint64_t> ParseDecimal(std::string_view text) {
  // Nineteen digits always fit in 64 bits (the largest is just under 10^19, the limit about 1.8 *
  // 10^19), so no value can overflow. Longer text is refused even when it only has leading zeros.
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

ParsedHead Fail(int status, std::string why) {
  ParsedHead parsed;
  parsed.errorStatus = status;
  parsed.error = std::move(why);
  return parsed;
}

}  // namespace

const std::string* RequestHead::Header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (EqualsNoCase(key, name)) return &value;
  }
  return nullptr;
}

bool RequestHead::KeepAlive() const {
  const std::string* connection = Header("Connection");
  // The defaults are opposite: without a Connection header, HTTP/1.0 closes and HTTP/1.1 stays
  // open.
  if (version == "HTTP/1.0") return connection != nullptr && EqualsNoCase(*connection, "keep-alive");
  return connection == nullptr || !EqualsNoCase(*connection, "close");
}

ParsedHead ParseRequestHead(std::string_view text) {
  const auto requestLine = TakeLine(text);
  if (!requestLine) return Fail(400, "no request line");
  const std::size_t firstSpace = requestLine->find(' ');
  const std::size_t lastSpace = requestLine->rfind(' ');
  // Equal positions mean a single space, so one of the three parts is missing. The method ends at
  // the first space and the version starts after the last, which leaves any extra space inside the
  // target, where the check below refuses it.
  if (firstSpace == std::string_view::npos || firstSpace == lastSpace) return Fail(400, "bad request line");
  RequestHead head;
  head.method = requestLine->substr(0, firstSpace);
  head.target = requestLine->substr(firstSpace + 1, lastSpace - firstSpace - 1);
  head.version = requestLine->substr(lastSpace + 1);
  if (!IsToken(head.method) || head.target.empty() || head.target.find(' ') != std::string::npos)
    return Fail(400, "bad request line");
  // Text that is not HTTP at all is a malformed request (400); a well-formed name with another
  // version, such as "HTTP/2.0", gets 505.
  if (head.version.rfind("HTTP/", 0) != 0) return Fail(400, "bad protocol version");
  if (head.version != "HTTP/1.1" && head.version != "HTTP/1.0")
    return Fail(505, "unsupported " + head.version);

  for (;;) {
    const auto line = TakeLine(text);
    if (!line) return Fail(400, "head not terminated by an empty line");
    if (line->empty()) break;
    const std::size_t colon = line->find(':');
    // The token check refuses an empty name, a space before the colon and a continuation line that
    // starts with a space.
    if (colon == std::string_view::npos || !IsToken(line->substr(0, colon)))
      return Fail(400, "bad header line");
    head.headers.emplace_back(std::string(line->substr(0, colon)),
                              std::string(Trim(line->substr(colon + 1))));
  }
  ParsedHead parsed;
  parsed.head = std::move(head);
  return parsed;
}

std::optional<std::uint64_t> ParseLength(std::string_view text) {
  return ParseDecimal(text);
}

std::optional<Target> ParseTarget(std::string_view target) {
  if (target.empty() || target.front() != '/') return std::nullopt;
  Target parsed;
  const std::size_t question = target.find('?');
  if (question != std::string_view::npos) {
    parsed.query = target.substr(question + 1);
    target = target.substr(0, question);
  }
  for (std::size_t i = 0; i < target.size(); ++i) {
    if (target[i] != '%') {
      parsed.path += target[i];
      continue;
    }
    // Both digits must lie inside the path. In "/%41" the percent sign is at 1 and the size is 4,
    // so 3 passes and gives "A"; "/%4" is refused.
    if (i + 2 >= target.size()) return std::nullopt;
    const int high = HexValue(target[i + 1]);
    const int low = HexValue(target[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    parsed.path += static_cast<char>(high * 16 + low);
    // Together with the loop's own step this skips the whole escape, so a decoded "%" is not
    // decoded again: "%2541" becomes "%41".
    i += 2;
  }
  return parsed;
}

// Works on decoded text, so "%2e%2e" has already become ".." and an encoded slash separates
// segments like a plain one. The path "/" gives an empty relative path, which is a result and not
// a refusal.
std::optional<std::filesystem::path> RelativeFilePath(std::string_view decodedPath) {
  if (decodedPath.find('\0') != std::string_view::npos) return std::nullopt;
  std::filesystem::path relative;
  while (!decodedPath.empty()) {
    const std::size_t slash = decodedPath.find('/');
    const std::string_view segment = decodedPath.substr(0, slash);
    decodedPath.remove_prefix(slash == std::string_view::npos ? decodedPath.size() : slash + 1);
    if (segment.empty() || segment == ".") continue;
    if (segment == "..") return std::nullopt;
    relative /= std::string(segment);
  }
  return relative;
}

RangeAnswer ResolveRange(const std::string* header, std::uint64_t size) {
  RangeAnswer answer;
  if (header == nullptr) return answer;
  std::string_view ranges = Trim(*header);
  // Another unit than bytes leaves the answer at Whole, as do the other early returns of an
  // unchanged answer below.
  if (ranges.rfind("bytes=", 0) != 0) return answer;
  ranges = Trim(ranges.substr(6));
  const std::size_t dash = ranges.find('-');
  if (dash == std::string_view::npos || ranges.find(',') != std::string_view::npos) return answer;
  const std::string_view firstText = Trim(ranges.substr(0, dash));
  const std::string_view lastText = Trim(ranges.substr(dash + 1));

  if (firstText.empty()) {  // the last N bytes
    const auto suffix = ParseDecimal(lastText);
    if (!suffix) return answer;
    if (*suffix == 0 || size == 0) {
      answer.kind = RangeAnswer::Kind::Unsatisfiable;
      return answer;
    }
    answer.kind = RangeAnswer::Kind::Partial;
    // A suffix longer than the file is cut to the whole file. With 1000 bytes, "bytes=-200" gives
    // 800 to 999 and "bytes=-5000" gives 0 to 999.
    answer.range = {size - std::min(*suffix, size), size - 1};
    return answer;
  }
  const auto first = ParseDecimal(firstText);
  if (!first) return answer;
  // The test for an empty file keeps size - 1 from wrapping around; the 0 is never used, because
  // any first position is then unsatisfiable.
  std::uint64_t last = size == 0 ? 0 : size - 1;
  if (!lastText.empty()) {
    const auto parsedLast = ParseDecimal(lastText);
    // A reversed range such as "bytes=5-2" is bad syntax and is ignored. This is compared before
    // the clamp, so that "bytes=2000-3000" on 1000 bytes still reaches the unsatisfiable case.
    if (!parsedLast || *parsedLast < *first) return answer;
    // An end past the file is cut to the last byte: "bytes=990-2000" on 1000 bytes gives 990 to
    // 999, a length of 10.
    last = std::min(last, *parsedLast);
  }
  if (*first >= size) {
    answer.kind = RangeAnswer::Kind::Unsatisfiable;
    return answer;
  }
  answer.kind = RangeAnswer::Kind::Partial;
  answer.range = {*first, last};
  return answer;
}

std::string_view ReasonPhrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 204:
      return "No Content";
    case 206:
      return "Partial Content";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 405:
      return "Method Not Allowed";
    case 408:
      return "Request Timeout";
    case 413:
      return "Content Too Large";
    case 416:
      return "Range Not Satisfiable";
    case 431:
      return "Request Header Fields Too Large";
    case 500:
      return "Internal Server Error";
    case 501:
      return "Not Implemented";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    case 505:
      return "HTTP Version Not Supported";
    default:
      // Reachable by design of the fault rules, whose status option accepts any code from 100 to
      // 599, for example 418.
      return "Unknown";
  }
}

std::string_view ContentTypeFor(const std::filesystem::path& file) {
  // The comparison is exact, so ".PNG" is answered as plain bytes.
  const std::string extension = file.extension().string();
  if (extension == ".txt") return "text/plain; charset=utf-8";
  if (extension == ".json") return "application/json";
  if (extension == ".png") return "image/png";
  if (extension == ".apk") return "application/vnd.android.package-archive";
  return "application/octet-stream";
}

}  // namespace HarlServer::Http
