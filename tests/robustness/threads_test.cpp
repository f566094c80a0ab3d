// Many threads calling at once must each see exactly what they see when they call alone: the
// library runs every call as one complete pass, the variables stay shared and the random
// generator stays per thread.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "exports.h"

namespace {

// The four free slots, created before any thread starts; any other name fails with 13.
constexpr const char* kSetup = "u=0, w=0, uw=0, UW=0";

// Every text assigns what it reads, so its result depends on nothing but the text, unless
// another call runs in the middle of it. Thread t's first text must give 4004 * t.
std::vector<std::string> script_of(int t) {
  const std::string n = std::to_string(t);
  return {
      "u=" + n + ", w=u*3, uw=u+w, uw*100*10 + cat(u, w)",
      "u=" + n + ", UW=u*5, ucase(uw) - u + len(cat(ucase(u), w))",
      "rand(32767)",
      "u=" + n + ".5, w=u*u, uw=int(w)%7, u^2 - w + uw",
      std::string(300, '(') + n + std::string(300, ')'),
      "w=" + n + ", w/(w-w)",
      "u=" + n + ", u " + n,
      std::string(128, 'k'),
      "len(+) + len(string(u, 5)) * 0",
      "nosuch" + n,
      "sin(" + n + ")^2 + cos(" + n + ")^2 + pi + e",
  };
}

struct Outcome {
  int kind;
  std::uint64_t bits;  // the integer, the double's bits, or the code
  std::size_t offset;
  bool operator==(const Outcome&) const = default;
};

Outcome outcome_of(const vorma::EvalResult& r) {
  Outcome o{static_cast<int>(r.value.kind), 0, r.error_offset};
  if (r.value.kind == vorma::Kind::real) {
    std::memcpy(&o.bits, &r.value.real, sizeof o.bits);
  } else {
    o.bits = static_cast<std::uint32_t>(r.value.integer);
  }
  return o;
}

constexpr int kRounds = 40;

std::vector<Outcome> run_script(int t) {
  const std::vector<std::string> script = script_of(t);
  std::vector<Outcome> outcomes;
  for (int round = 0; round < kRounds; ++round) {
    for (const std::string& text : script)
      outcomes.push_back(outcome_of(vorma::evaluate_text(text.c_str())));
  }
  return outcomes;
}

int thread_count() {
  return static_cast<int>(std::clamp(2 * std::thread::hardware_concurrency(), 8u, 32u));
}

TEST(Threads, ManyAtOnceSeeExactlyTheirSerialResults) {
  const int threads = thread_count();
  vorma::reset_state();
  ASSERT_EQ(vorma::evaluate_text(kSetup).value.kind, vorma::Kind::integer);

  // One thread after another, each on a fresh thread so that its generator starts as it will.
  std::vector<std::vector<Outcome>> serial(static_cast<std::size_t>(threads));
  for (int t = 0; t < threads; ++t) {
    std::thread([&serial, t] { serial[static_cast<std::size_t>(t)] = run_script(t); }).join();
  }
  for (int t = 0; t < threads; ++t) {
    const Outcome& first = serial[static_cast<std::size_t>(t)][0];
    ASSERT_EQ(first.kind, static_cast<int>(vorma::Kind::integer));
    ASSERT_EQ(static_cast<std::int32_t>(first.bits), 4004 * t);
  }

  std::vector<std::vector<Outcome>> parallel(static_cast<std::size_t>(threads));
  std::atomic<int> waiting{threads};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&parallel, &waiting, t] {
      waiting.fetch_sub(1);
      while (waiting.load() > 0) std::this_thread::yield();  // all start together
      parallel[static_cast<std::size_t>(t)] = run_script(t);
    });
  }
  for (std::thread& th : pool) th.join();

  for (int t = 0; t < threads; ++t) {
    const auto& expected = serial[static_cast<std::size_t>(t)];
    const auto& seen = parallel[static_cast<std::size_t>(t)];
    ASSERT_EQ(seen.size(), expected.size());
    const std::size_t texts = script_of(t).size();
    for (std::size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i], expected[i]) << "thread " << t << ", round " << i / texts << ": '"
                                      << script_of(t)[i % texts].substr(0, 60) << "'";
    }
  }
  // The threads created no new names: the last slot is still UW, and the spare slot after the
  // store is still empty.
  const vorma::VariableStore store = vorma::variables_snapshot();
  EXPECT_STREQ(store.slots[7].name, "UW");
  EXPECT_EQ(store.slots[8].name, nullptr);
}

}  // namespace
