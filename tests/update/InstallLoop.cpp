// Child of the killing test: installs two versions of a bundle and of a checksum list in turn, forever,
// writing one byte to standard output after each install. The test kills it at some point.
//   update_install_loop FOLDER
#include <unistd.h>

#include <cstdio>
#include <string>

#include "InstallVersions.h"
#include "update/ResInstall.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: update_install_loop FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  const std::vector<std::uint8_t> bundles[] = {UpdateTesting::BundleVersion(1),
                                               UpdateTesting::BundleVersion(2)};
  const HarlGame::AssetBundles::AssetBundleMD5Infos lists[] = {UpdateTesting::ListVersion(1),
                                                               UpdateTesting::ListVersion(2)};
  std::string error;
  for (int round = 0;; round ^= 1) {
    if (!HarlGame::ResInstall::InstallFile(folder + "/b.abd", bundles[round], error) ||
        !HarlGame::ResInstall::InstallChecksumList(folder + "/assetbundlemd5.txt", lists[round], error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      return 1;
    }
    const char done = 'i';
    if (write(STDOUT_FILENO, &done, 1) != 1) return 1;
  }
}
