// Web requests as routines use them: awaited, with text, bytes or a texture, or one error text.
#include "engine/net/WebRequest.h"

#include <gtest/gtest.h>
#include <stb/stb_image_write.h>

#include "EngineNetFixture.h"
#include "engine/Routine.h"
#include "support/EngineFixture.h"
#include "support/UnresolvableHost.h"

namespace EngineNetTesting {
namespace {

using Engine::WebRequest;
using Result = Engine::WebRequest::Result;

// A 3x2 image whose pixels tell their place: red = x, green = y.
Bytes TestPng() {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < 2; ++y) {
    // Rows are written top first, four bytes per pixel, so y = 0 is the top of the image and a row
    // takes 3 * 4 = 12 bytes, the stride given below.
    for (int x = 0; x < 3; ++x)
      rgba.insert(rgba.end(),
                  {static_cast<std::uint8_t>(x * 100), static_cast<std::uint8_t>(y * 100), 7, 255});
  }
  Bytes png;
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* out = static_cast<Bytes*>(context);
        // Appends to the buffer passed as context, so the result is right whether the writer
        // delivers the PNG in one piece or several.
        out->insert(out->end(), static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
      },
      &png, 3, 2, 4, rgba.data(), 3 * 4);
  return png;
}

// The engine fixture is the first base and the server the second, so the engine is up before the
// server starts and outlives it when the test ends.
class WebRequestTest : public TestSupport::EngineTest, protected LoopbackServer {
 protected:
  WebRequestTest() {
    folder.Write("version.txt", "{\"code\":0,\"data\":{}}");
    folder.Write("res/Linux/a.abd", Pattern(300000));
    folder.Write("icon.png", TestPng());
  }

  // Runs frames until the routine has ended (or ten seconds have passed).
  bool RunUntilDone(const Engine::RoutineHandle& routine) {
    // The condition itself steps a frame, so polling is what moves the engine and its routines
    // along.
    return WaitFor([&] {
      Frame();
      return routine.IsDone();
    });
  }

  // Polls without running frames: a request has to finish by itself, whether or not the engine is
  // ticking. A request that never ends is reported with its URL and still returned.
  std::shared_ptr<WebRequest> Finished(std::shared_ptr<WebRequest> request) {
    EXPECT_TRUE(WaitFor([&] { return request->IsDone(); })) << request->Url();
    return request;
  }
};

TEST_F(WebRequestTest, RoutinesAwaitTextBytesAndTextures) {
  std::string text;
  Bytes bytes;
  Engine::Texture2D* texture = nullptr;
  // Named, so the closure (and its captures) outlives the coroutine that uses it.
  auto fetchAll = [&]() -> Engine::Routine {
    // The coroutine keeps its own shared pointer across the await, so the request is still there
    // when the text is read.
    auto version = WebRequest::Get(Url("/version.txt?time=1"), std::chrono::seconds(5));
    co_await version;
    text = version->Text();
    auto bundle = WebRequest::Get(Url("/res/Linux/a.abd?version=1.0.2"));
    co_await bundle;
    bytes = bundle->Data();
    EXPECT_EQ(bundle->DownloadProgress(), 1.0f);
    EXPECT_EQ(bundle->DownloadedBytes(), 300000u);
    auto icon = WebRequest::GetTexture(Url("/icon.png"));
    co_await icon;
    EXPECT_EQ(icon->GetResult(), Result::Success);
    texture = icon->Texture();
    EXPECT_EQ(icon->Texture(), texture);  // made once
  };
  const auto routine = Engine::Routines::Start(fetchAll());
  // Asserted because the variables below are filled by the routine and mean nothing if it didn't
  // finish.
  ASSERT_TRUE(RunUntilDone(routine));
  EXPECT_EQ(text, "{\"code\":0,\"data\":{}}");
  EXPECT_EQ(bytes, Pattern(300000));
  ASSERT_NE(texture, nullptr);
  EXPECT_EQ(texture->width(), 3);
  EXPECT_EQ(texture->height(), 2);
  // Row 0 is the image's bottom row.
  EXPECT_EQ(texture->GetPixel(2, 0), (Engine::Color32{200, 100, 7, 255}));
  // The image's y = 0 row ends up as texture row 1, giving red 0 and green 0. The check above
  // reads x = 2 in the bottom row, where y was 1: red 2 * 100 = 200 and green 1 * 100 = 100.
  EXPECT_EQ(texture->GetPixel(0, 1), (Engine::Color32{0, 0, 7, 255}));
}

TEST_F(WebRequestTest, FailuresEndInOneErrorText) {
  Fault("/broken.txt:status=500");
  Fault("/slow.txt:delay=10000");
  // The file exists, so the delay of 10000 against a limit of 200 ms is the only reason for this
  // request to fail.
  folder.Write("slow.txt", "late");
  // Building the table starts the requests together, and the loop then collects them in turn, so
  // the delays don't add up. The rules and files they need must be in place before this point.
  const struct {
    std::shared_ptr<WebRequest> request;
    Result result;
    std::string error;
  } cases[] = {
      {WebRequest::Get(Url("/missing.txt")), Result::ProtocolError, "HTTP/1.1 404 Not Found"},
      {WebRequest::Get(Url("/broken.txt")), Result::ProtocolError, "HTTP/1.1 500 Internal Server Error"},
      {WebRequest::Get(Url("/slow.txt"), std::chrono::milliseconds(200)), Result::ConnectionError,
       "Request timeout"},
      {WebRequest::Get("http://" + TestSupport::kUnresolvableHost + "/"), Result::ConnectionError,
       "Cannot resolve destination host"},
      {WebRequest::GetTexture(Url("/missing.png")), Result::ProtocolError, "HTTP/1.1 404 Not Found"},
      {WebRequest::GetTexture(Url("/version.txt")), Result::DataProcessingError, "Cannot decode the image: "},
  };
  for (const auto& c : cases) {
    Finished(c.request);
    EXPECT_EQ(c.request->GetResult(), c.result) << c.request->Url();
    // Compares the beginning only, because the decoding error goes on with a reason; the size
    // check after the loop makes sure that reason isn't empty.
    EXPECT_EQ(c.request->Error().substr(0, c.error.size()), c.error) << c.request->Url();
    // Holds for plain requests as well, which never have a texture to give.
    EXPECT_EQ(c.request->Texture(), nullptr) << c.request->Url();
  }
  EXPECT_GT(cases[5].request->Error().size(), std::string("Cannot decode the image: ").size());  // and why
  EXPECT_EQ(cases[0].request->ResponseCode(), 404);
  EXPECT_EQ(cases[0].request->Text(), "no such file\n");  // the error page stays readable
}

TEST_F(WebRequestTest, ReadsFileUrls) {
  folder.Write("StreamingAssets/Linux/assetbundlemd5.txt", "a.abd|0123|300000\n");
  auto request = Finished(
      WebRequest::Get("file://" + (folder.Root() / "StreamingAssets/Linux/assetbundlemd5.txt").string()));
  EXPECT_EQ(request->GetResult(), Result::Success);
  EXPECT_EQ(request->Text(), "a.abd|0123|300000\n");
  EXPECT_EQ(request->Error(), "");
}

TEST_F(WebRequestTest, ProgressShowsAPartialBodyAndAbortEndsTheRequest) {
  Fault("/res/Linux/a.abd:stall-after=75000");
  auto request = WebRequest::Get(Url("/res/Linux/a.abd"));
  // The stall holds the count at exactly 75000, which makes the equality a state that lasts and
  // not a moment polling could miss.
  ASSERT_TRUE(WaitFor([&] { return request->DownloadedBytes() == 75000; }));
  // 75000 of the 300000 declared bytes is 0.25.
  EXPECT_FLOAT_EQ(request->DownloadProgress(), 0.25f);
  EXPECT_FALSE(request->IsDone());
  EXPECT_EQ(request->GetResult(), Result::InProgress);
  // The status code is known once the head has arrived, long before the body is complete.
  EXPECT_EQ(request->ResponseCode(), 200);
  request->Abort();
  // Checked without waiting: Abort must have settled the state and the error text by the time it
  // returns.
  EXPECT_TRUE(request->IsDone());
  EXPECT_EQ(request->GetResult(), Result::ConnectionError);
  EXPECT_EQ(request->Error(), "Request aborted");
}

}  // namespace
}  // namespace EngineNetTesting
