// vorma32_trainer TEXTS: evaluates each line of TEXTS, after its first line, which sets up the
// variables, many times over, so that the counting build records where usual texts go. Half
// of the rounds run with a second thread alive, as in a program with several threads, where
// each call takes the state's lock. The first line takes every free slot, so a text that
// makes a new name (a string call's result among them) trains the full store's error 13.
#include <cstdio>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "vorma32.h"

namespace {

void evaluate_rounds(const std::vector<std::string>& texts, int rounds) {
  for (int round = 0; round < rounds; ++round) {
    for (std::size_t i = 1; i < texts.size(); ++i) {
      Expres(texts[i].c_str());
      Chkexpr(texts[i].c_str());
    }
  }
}

}  // namespace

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
  // Many rounds, so that the setup, which runs once, weighs nothing beside the texts; the run
  // takes a fraction of a second.
  constexpr int kRounds = 250;
  evaluate_rounds(texts, kRounds);
  std::promise<void> done;
  std::thread idle([finished = done.get_future()] { finished.wait(); });
  evaluate_rounds(texts, kRounds);
  done.set_value();
  idle.join();
  return 0;
}
