// vorma32_trainer TEXTS: evaluates each line of TEXTS, after its first line, which sets up the
// variables, many times over, so that the counting build records where usual texts go.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "vorma32.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: vorma32_trainer TEXTS\n", stderr);
    return 2;
  }
  std::ifstream in(argv[1]);
  std::vector<std::string> texts;
  for (std::string line; std::getline(in, line);) texts.push_back(line);
  if (texts.empty()) {
    std::fprintf(stderr, "vorma32_trainer: no texts in %s\n", argv[1]);
    return 1;
  }
  Expres(texts.front().c_str());
  // Enough rounds that the usual paths stand far above the rare ones; the run takes a fraction
  // of a second.
  constexpr int kRounds = 500;
  for (int round = 0; round < kRounds; ++round) {
    for (std::size_t i = 1; i < texts.size(); ++i) {
      Expres(texts[i].c_str());
      Chkexpr(texts[i].c_str());
    }
  }
  return 0;
}
