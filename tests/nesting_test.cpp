// Nesting is bounded: the deepest accepted text fits a small stack, and anything deeper
// fails with "buffer overflow" instead of overflowing the caller's stack.
#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <string>

#include "exports.h"
#include "parser.h"

namespace {

using vorma::ErrorCode;

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// Texts nested n levels deep, one per way of nesting.
const std::function<std::string(int)> kNestings[] = {
    [](int n) { return repeat("(", n) + "1" + repeat(")", n); },
    [](int n) { return repeat("-", n) + "1"; },
    [](int n) { return repeat("-", n % 2) + repeat("+(", n / 2) + "1" + repeat(")", n / 2); },
    [](int n) { return repeat("abs(", n) + "1" + repeat(")", n); },
    [](int n) { return repeat("a=", n) + "1"; },
    [](int n) { return "len(" + repeat("ltrim(", n - 1) + "1" + repeat(", 1)", n - 1) + ")"; },
    [](int n) { return "len(" + repeat("ucase(", n - 1) + "1" + repeat(")", n - 1) + ")"; },
};

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr std::size_t kSmallStack = 4 * 256 * 1024;  // sanitizers enlarge every frame
#else
constexpr std::size_t kSmallStack = 256 * 1024;
#endif

// Runs the body on a thread whose whole stack is kSmallStack.
void on_small_stack(const std::function<void()>& body) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, kSmallStack), 0);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST(Nesting, DeepestTextEvaluatesOnASmallStackAndOneMoreLevelFails) {
  on_small_stack([] {
    for (const auto& nest : kNestings) {
      vorma::reset_state();
      const std::string deepest = nest(vorma::kMaxNesting);
      const vorma::EvalResult ok = vorma::evaluate_text(deepest.c_str());
      EXPECT_NE(ok.value.kind, vorma::Kind::failed)
          << deepest.substr(0, 40) << " gave " << ok.value.integer;
      const std::string deeper = nest(vorma::kMaxNesting + 1);
      EXPECT_EQ(vorma::evaluate_text(deeper.c_str()).error(), ErrorCode::buffer_overflow)
          << deeper.substr(0, 40);
    }
  });
}

TEST(Nesting, AMillionLevelsFailOnASmallStack) {
  on_small_stack([] {
    for (const char* opener : {"(", "-", "sin(", "ucase(", "cat(1,", "string(1,", "x="}) {
      vorma::reset_state();
      const std::string text = repeat(opener, 1000000);
      EXPECT_EQ(vorma::evaluate_text(text.c_str()).error(), ErrorCode::buffer_overflow) << opener;
    }
  });
}

TEST(Nesting, ErrorDeepInsideLeavesTheNextPassClean) {
  vorma::reset_state();
  // Through the full pass, where an aborted pass could leave its count of levels behind; the
  // quick pass decides both texts on a count of its own.
  EXPECT_EQ(
      vorma::evaluate_text_fully((repeat("(", 100) + "1/0" + repeat(")", 100)).c_str()).error(),
      ErrorCode::int_division_by_zero);
  // Deep enough that the aborted pass's 100 levels, if they still counted, would take it past
  // the bound.
  const int deep = vorma::kMaxNesting - 1;
  EXPECT_EQ(vorma::evaluate_text_fully((repeat("(", deep) + "2" + repeat(")", deep)).c_str())
                .value.integer,
            2);
}

}  // namespace
