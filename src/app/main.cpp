#include <cstdio>
#include <string>
#include <vector>

#include "app/launcher_main.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  return quorvin::launcher_main(std::move(args), [] {
    std::fputs("The launcher window is not built in this version.\n", stderr);
    return 2;
  });
}
