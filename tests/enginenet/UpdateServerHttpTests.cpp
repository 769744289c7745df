// The update server's request parsing, paths, ranges and fault rules, and the client's Content-Range
// parser: tables of cases, no sockets.
#include <gtest/gtest.h>

#include <stdexcept>

#include "UpdateServerFaults.h"
#include "UpdateServerHttp.h"
#include "engine/net/HttpRequest.h"

namespace {

namespace Http = HarlServer::Http;

// Checks the parser's two outcomes: a filled head, or an empty one with the status the server
// should answer with.
TEST(UpdateServerHttpTest, ParsesRequestHeadsAndRefusesBrokenOnes) {
  const auto parsed = Http::ParseRequestHead(
      "GET /res/a.abd?version=1.0.2 HTTP/1.1\r\nHost: x\r\nrange:  bytes=5-\r\nConnection: close\r\n\r\n");
  ASSERT_TRUE(parsed.head);
  EXPECT_EQ(parsed.head->method, "GET");
  EXPECT_EQ(parsed.head->target, "/res/a.abd?version=1.0.2");
  // The request spells the header "range:" with two spaces after the colon, so this covers lookup
  // without regard to case, and the next check covers the trimming of the value.
  ASSERT_NE(parsed.head->Header("Range"), nullptr);
  EXPECT_EQ(*parsed.head->Header("Range"), "bytes=5-");
  EXPECT_FALSE(parsed.head->KeepAlive());
  EXPECT_TRUE(Http::ParseRequestHead("GET / HTTP/1.1\n\n").head->KeepAlive());  // bare LFs
  // The default depends on the version: HTTP/1.1 keeps the connection unless told to close, while
  // HTTP/1.0 closes it unless told to keep it.
  EXPECT_FALSE(Http::ParseRequestHead("GET / HTTP/1.0\r\n\r\n").head->KeepAlive());
  EXPECT_TRUE(Http::ParseRequestHead("GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n").head->KeepAlive());

  const struct {
    const char* text;
    int status;
  } broken[] = {
      {"GET /\r\n\r\n", 400},                          // no version
      {"GET  / HTTP/1.1\r\n\r\n", 400},                // empty target between two spaces
      {"G(T / HTTP/1.1\r\n\r\n", 400},                 // method is not a token
      {"GET / HTTP/1.1\r\nno colon\r\n\r\n", 400},     // header line without a name
      {"GET / HTTP/1.1\r\nBad Name: x\r\n\r\n", 400},  // space in a header name
      {"GET / HTTP/1.1\r\nHost: x\r\n", 400},          // no empty line
      {"GET / FTP/1.0\r\n\r\n", 400},
      {"GET / HTTP/2.0\r\n\r\n", 505},
  };
  // Only a well-formed version that isn't supported earns 505; "FTP/1.0" is not an HTTP version at
  // all and counts as a plain 400.
  for (const auto& c : broken) {
    const auto result = Http::ParseRequestHead(c.text);
    EXPECT_FALSE(result.head) << c.text;
    EXPECT_EQ(result.errorStatus, c.status) << c.text;
  }
}

TEST(UpdateServerHttpTest, DecodesTargetsAndKeepsPathsInsideTheFolder) {
  const auto target = Http::ParseTarget("/res/a%20b.abd?version=1%2E0");
  ASSERT_TRUE(target);
  EXPECT_EQ(target->path, "/res/a b.abd");
  // Only the path is percent-decoded. The query keeps its "%2E" as sent.
  EXPECT_EQ(target->query, "version=1%2E0");
  EXPECT_FALSE(Http::ParseTarget("http://host/x"));  // absolute form
  EXPECT_FALSE(Http::ParseTarget("*"));
  // An escape needs two hex digits: here one is missing, and in the next case both are wrong.
  EXPECT_FALSE(Http::ParseTarget("/a%2"));
  EXPECT_FALSE(Http::ParseTarget("/a%zz"));

  EXPECT_EQ(*Http::RelativeFilePath("/res/Linux/a.abd"), std::filesystem::path("res/Linux/a.abd"));
  // Empty and "." segments are dropped, so this odd spelling names the same file as the plain one
  // above.
  EXPECT_EQ(*Http::RelativeFilePath("//res/./Linux//a.abd"), std::filesystem::path("res/Linux/a.abd"));
  // Only a segment that is exactly ".." is refused; dots inside a longer name are ordinary
  // characters.
  EXPECT_EQ(*Http::RelativeFilePath("/..a/b..."), std::filesystem::path("..a/b..."));
  // "/res/.." is refused although it would only lead back to the root, so the rule is about the
  // segment and not about where the path ends up. The last entry passes its length, 4, because a
  // plain literal would end at the NUL and become "/a".
  for (const std::string& path : std::vector<std::string>{"/..", "/../etc/passwd", "/res/../../x", "/res/..",
                                                          std::string("/a\0b", 4)}) {
    EXPECT_FALSE(Http::RelativeFilePath(path)) << path;
  }
  // Decoding comes first, so an encoded ".." or slash cannot slip through.
  EXPECT_FALSE(Http::RelativeFilePath(Http::ParseTarget("/%2e%2e/etc/passwd")->path));
  // "%2F" decodes to a slash, which makes this "/res/../../x" by the time the segments are looked
  // at.
  EXPECT_FALSE(Http::RelativeFilePath(Http::ParseTarget("/res%2F..%2F..%2Fx")->path));
}

// A range has three outcomes: Partial with inclusive first and last offsets, Whole when the header
// is missing or cannot be used, and Unsatisfiable when the syntax is fine but no byte matches.
TEST(UpdateServerHttpTest, ResolvesByteRanges) {
  using Kind = Http::RangeAnswer::Kind;
  // Offsets are inclusive, so a file of 100 bytes ends at 99. An end past that is cut to it
  // (40-1000 gives 40-99), and a suffix counts from the end: -10 gives 100 - 10 = 90 to 99. A
  // suffix longer than the file starts at 0.
  const struct {
    const char* header;
    std::uint64_t size;
    Kind kind;
    std::uint64_t first, last;
  } cases[] = {
      {"bytes=0-", 100, Kind::Partial, 0, 99},
      {"bytes=40-", 100, Kind::Partial, 40, 99},
      {"bytes=40-49", 100, Kind::Partial, 40, 49},
      {"bytes=40-1000", 100, Kind::Partial, 40, 99},
      {"bytes=-10", 100, Kind::Partial, 90, 99},
      {"bytes=-1000", 100, Kind::Partial, 0, 99},
      {" bytes=99- ", 100, Kind::Partial, 99, 99},
      {"bytes = 99-", 100, Kind::Whole, 0, 0},  // no space around "="
      {"bytes=100-", 100, Kind::Unsatisfiable, 0, 0},
      {"bytes=0-", 0, Kind::Unsatisfiable, 0, 0},
      {"bytes=-0", 100, Kind::Unsatisfiable, 0, 0},
      {"bytes=50-40", 100, Kind::Whole, 0, 0},    // bad syntax is ignored
      {"bytes=0-1,5-6", 100, Kind::Whole, 0, 0},  // several ranges: the whole file instead
      {"items=0-", 100, Kind::Whole, 0, 0},
      {"bytes=x-", 100, Kind::Whole, 0, 0},
  };
  for (const auto& c : cases) {
    const std::string header = c.header;
    const auto answer = Http::ResolveRange(&header, c.size);
    EXPECT_EQ(answer.kind, c.kind) << c.header;
    // The offsets are compared for Partial alone; the zeros in the other rows are just filler.
    if (c.kind == Kind::Partial) {
      EXPECT_EQ(answer.range.first, c.first) << c.header;
      EXPECT_EQ(answer.range.last, c.last) << c.header;
    }
  }
  // A null pointer stands for a request without a Range header.
  EXPECT_EQ(Http::ResolveRange(nullptr, 100).kind, Kind::Whole);
}

TEST(UpdateServerHttpTest, ParsesAndFormatsFaultRules) {
  const auto rule = HarlServer::ParseFaultRule("/res/Linux/a.abd:stall-after=100,delay=20,times=2");
  EXPECT_EQ(rule.path, "/res/Linux/a.abd");
  EXPECT_EQ(rule.fault.stallAfter, 100u);
  EXPECT_EQ(rule.fault.delay.count(), 20);
  EXPECT_EQ(rule.times, 2);
  // Formatting uses a fixed order, not the order typed: delay was given second here and comes out
  // first. The longer rule below checks the same for the flags and for drop-after=0, where zero is
  // a real value and must not be taken as unset.
  EXPECT_EQ(HarlServer::FormatFaultRule(rule), "/res/Linux/a.abd:delay=20,stall-after=100,times=2");
  const auto all = HarlServer::ParseFaultRule(
      "*:status=500,no-length,ignore-range,wrong-range,drop-after=0,declare-length=7");
  EXPECT_EQ(HarlServer::FormatFault(all.fault),
            "status=500,drop-after=0,declare-length=7,no-length,ignore-range,wrong-range");
  EXPECT_EQ(HarlServer::ParseFaultRule("/a:b:status=404").path, "/a:b");  // the last colon ends the path

  EXPECT_TRUE(HarlServer::ParseFaultRule("*:delay=1").Matches("/anything"));
  const auto prefix = HarlServer::ParseFaultRule("/res/*:status=404");
  EXPECT_TRUE(prefix.Matches("/res/Linux/a.abd"));
  EXPECT_FALSE(prefix.Matches("/resx"));
  EXPECT_FALSE(HarlServer::ParseFaultRule("/a:status=404").Matches("/a/b"));

  // These cover a missing or empty option list, an empty path or one without a leading slash,
  // values out of range or not numeric, a flag given a value, an option lacking one, an empty item
  // between commas, and an unknown name.
  for (const char* bad :
       {"/a", "/a:", ":status=404", "a:status=404", "/a:status=99", "/a:status=x", "/a:times=0",
        "/a:no-length=1", "/a:delay", "/a:status=404,,delay=1", "/a:explode"}) {
    EXPECT_THROW(HarlServer::ParseFaultRule(bad), std::invalid_argument) << bad;
  }
}

TEST(ContentRangeTest, ParsesTheHeaderOfARangeAnswer) {
  using Engine::ContentRange;
  // The total is optional: "*" means the sender doesn't know the size, which becomes nullopt. The
  // unit is matched without regard to case.
  EXPECT_EQ(Engine::ParseContentRange("bytes 100-199/200"), (ContentRange{100, 199, 200}));
  EXPECT_EQ(Engine::ParseContentRange("Bytes 0-0/*"), (ContentRange{0, 0, std::nullopt}));
  for (const char* bad :
       {"bytes */200", "bytes 5-4/10", "bytes 0-10/10", "bytes 0-1", "items 0-1/2", "bytes -1/2"}) {
    EXPECT_FALSE(Engine::ParseContentRange(bad)) << bad;
  }
}

}  // namespace
