// A client of the shared library calling the exports from many threads at once gets, in each
// thread, the values and verdicts it gets when it calls alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "vorma32.h"

namespace {

struct Call {
  std::string text;
  double value;
  std::int16_t verdict;
};

// Each text assigns what it reads, so only an overlapping call could change its result.
std::vector<Call> calls_of(int t) {
  const std::string n = std::to_string(t);
  return {
      {"u=" + n + ", w=u*3, uw=u+w, uw*100*10 + cat(u, w)", 4004.0 * t, 0},
      {"u=" + n + ", w=u+0.25, w*4 - u*4", 1.0, 0},
      {"w=" + n + ", w/(w-w)", 0.0, -1},
      {std::string(300, '-') + n, 0.0, -1},
      {"u=" + n + ", len(cat(string(u, 9), u)) + u - u", 10.0, 0},  // the spelling "u", ten times
  };
}

TEST(ThreadsThroughExports, ValuesAndVerdictsStayThoseOfASerialCaller) {
  ASSERT_EQ(Chkexpr("u=0, w=0, uw=0"), 0);
  const int threads =
      static_cast<int>(std::clamp(2 * std::thread::hardware_concurrency(), 8u, 32u));
  std::atomic<int> waiting{threads};
  std::atomic<int> wrong{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      const std::vector<Call> calls = calls_of(t);
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();
      for (int round = 0; round < 100; ++round) {
        for (const Call& c : calls) {
          const bool expres_ok =
              (round % 2 == 0 ? Expres(c.text.c_str()) : ExpresA(c.text.c_str())) == c.value;
          const bool verdict_ok =
              (round % 2 == 0 ? Chkexpr(c.text.c_str()) : ChkexprA(c.text.c_str())) == c.verdict;
          if (!expres_ok || !verdict_ok) wrong.fetch_add(1);
        }
      }
    });
  }
  for (std::thread& th : pool) th.join();
  EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
