#pragma once
// A served folder on disk and an update server on a free loopback port, started in-process for each test.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "UpdateServer.h"
#include "support/Wait.h"

namespace EngineNetTesting {

using Bytes = std::vector<std::uint8_t>;

// The tests written in this namespace, and the fixture itself, wait with the shared helper.
using TestSupport::WaitFor;

// Bytes that differ from position to position, so a misplaced range shows.
inline Bytes Pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

class ServedFolder {
 public:
  ServedFolder() {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    m_root = std::filesystem::temp_directory_path() /
             ("harl-enginenet-" + std::string(info->test_suite_name()) + "-" + info->name() + "-" +
              std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
    std::filesystem::create_directories(m_root);
  }
  ~ServedFolder() {
    std::error_code ec;
    std::filesystem::remove_all(m_root, ec);
  }
  ServedFolder(const ServedFolder&) = delete;
  ServedFolder& operator=(const ServedFolder&) = delete;

  const std::filesystem::path& Root() const { return m_root; }

  void Write(const std::string& relative, std::string_view text) {
    Write(relative, Bytes(text.begin(), text.end()));
  }
  void Write(const std::string& relative, const Bytes& bytes) {
    const auto path = m_root / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::filesystem::path m_root;
};

// The folder, and a quiet server for it on 127.0.0.1 with its control paths; a fixture part that test
// classes add beside their own base.
class LoopbackServer {
 protected:
  LoopbackServer() : server(Options()) { server.Start(); }

  std::string Url(const std::string& path) const { return server.BaseUrl() + path; }
  void Fault(const std::string& rule) { server.AddFault(HarlServer::ParseFaultRule(rule)); }

  // The requests answered so far, waiting until at least `count` have ended.
  std::vector<HarlServer::ServedRequest> Served(std::size_t count) {
    WaitFor([&] {
      auto more = server.TakeRequests();
      served.insert(served.end(), more.begin(), more.end());
      return served.size() >= count;
    });
    return served;
  }

  ServedFolder folder;
  std::vector<HarlServer::ServedRequest> served;
  HarlServer::UpdateServer server;

 private:
  HarlServer::UpdateServerOptions Options() {
    HarlServer::UpdateServerOptions options;
    options.root = folder.Root().string();
    options.control = true;
    options.log = [](const std::string&) {};
    return options;
  }
};

class ServerTest : public ::testing::Test, protected LoopbackServer {};

}  // namespace EngineNetTesting
