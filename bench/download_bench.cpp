// Times download_with_progress against `curl -o` for one file served on 127.0.0.1 by a server
// in this process. Prints each run and the median ratio.
//
//   quorvin_download_bench <file> <work-folder> [runs]

#include <httplib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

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

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <file> <work-folder> [runs]\n", argv[0]);
    return 2;
  }
  const std::filesystem::path file = argv[1];
  const std::filesystem::path work = argv[2];
  const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
  const std::uint64_t size = std::filesystem::file_size(file);
  std::filesystem::create_directories(work);
  ::setenv("no_proxy", "127.0.0.1", 1);

  httplib::Server server;
  server.Get("/file", [&](const httplib::Request&, httplib::Response& response) {
    auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
    response.set_content_provider(
        size, "application/zip",
        [in](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
          static thread_local std::vector<char> buffer(1 << 20);
          in->seekg(static_cast<std::streamoff>(offset));
          in->read(buffer.data(), static_cast<std::streamsize>(std::min(length, buffer.size())));
          return sink.write(buffer.data(), static_cast<std::size_t>(in->gcount()));
        });
  });
  const int port = server.bind_to_any_port("127.0.0.1");
  std::thread serving([&] { server.listen_after_bind(); });
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/file";

  std::vector<double> ours, curls, ratios;
  for (int run = 0; run < runs; ++run) {
    const auto target_curl = work / "curl.bin";
    const auto target_ours = work / "ours.bin";
    std::filesystem::remove(target_curl);
    std::filesystem::remove(target_ours);

    auto start = std::chrono::steady_clock::now();
    std::string command = "curl -s -o '" + target_curl.string() + "' '" + url + "'";
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "curl failed\n");
      return 1;
    }
    double curl_seconds = seconds_since(start);

    CountingApp app;
    start = std::chrono::steady_clock::now();
    quorvin::Status done = quorvin::download_with_progress(app, url, target_ours,
                                                           "Downloading client package...", 5, 50);
    double our_seconds = seconds_since(start);
    if (!done.ok()) {
      std::fprintf(stderr, "download failed: %s\n", done.error().message().c_str());
      return 1;
    }
    if (std::filesystem::file_size(target_ours) != size) {
      std::fprintf(stderr, "download incomplete\n");
      return 1;
    }
    curls.push_back(curl_seconds);
    ours.push_back(our_seconds);
    ratios.push_back(our_seconds / curl_seconds);
    std::printf("run %d: curl %.3f s, download_with_progress %.3f s (%ld events), ratio %.3f\n",
                run + 1, curl_seconds, our_seconds, app.events, our_seconds / curl_seconds);
  }
  std::printf("download of %.0f MB: median curl %.3f s, median ours %.3f s, median ratio %.3f\n",
              size / 1e6, median(curls), median(ours), median(ratios));
  server.stop();
  serving.join();
  return 0;
}
