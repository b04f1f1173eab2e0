#include <cstdio>

int main() {
  std::fputs("The launcher window is not built in this version.\n", stderr);
  return 2;
}
