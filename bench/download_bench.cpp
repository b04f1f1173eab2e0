// Downloads one URL with download_with_progress, as the client install does, and prints how
// many progress events it sent. bench/bench-install.sh times it against `curl -o`.
//
//   quorvin_download_bench <url> <destination>

#include <cstdio>
#include <filesystem>
#include <string>

#include "install/download_with_progress.h"

namespace {

class CountingApp : public quorvin::AppHandle {
 public:
  void emit(std::string_view, std::string) override { ++events; }
  void exit(int) override {}
  quorvin::Result<std::optional<std::string>> pick_folder(std::string_view) override {
    return std::optional<std::string>();
  }
  long events = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <url> <destination>\n", argv[0]);
    return 2;
  }
  CountingApp app;
  quorvin::Status done = quorvin::download_with_progress(app, argv[1], argv[2],
                                                         "Downloading client package...", 5, 50);
  if (!done.ok()) {
    std::fprintf(stderr, "download failed: %s\n", done.error().message().c_str());
    return 1;
  }
  std::printf("%ld events\n", app.events);
  return 0;
}
