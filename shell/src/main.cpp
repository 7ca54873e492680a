#include <cstdio>

int main() {
  std::fputs("Quarn Fit\n", stdout);
  return 0;
}
