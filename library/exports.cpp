#include "exports.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#if defined(__GLIBC__) && __has_include(<sys/single_threaded.h>)
#include <sys/single_threaded.h>
#define VORMA32_KNOWS_SINGLE_THREADED 1
#endif

#include "parser.h"
#include "vorma32.h"

namespace vorma {
namespace {

constexpr std::array<const char*, 16> kErrorTexts{
    nullptr,
    "unknown function name",
    "right parenthesis expected",
    "left parenthesis after func name expected",
    "right parenthesis after func name expected",
    "syntax error",
    "int division by zero",
    "division by zero",
    "int modulo by zero",
    "modulo by zero",
    "power of non positive int number",
    "power of non positive number",
    "end of input expected",
    "too many variables",
    "memory overflow",
    "buffer overflow",
};
static_assert(kErrorTexts.size() == static_cast<std::size_t>(ErrorCode::buffer_overflow) + 1,
              "one text per error code");

constinit EvaluationState g_state{};

// A T built in place and never destroyed: a thread may still be in a call while the process
// runs its exit handlers, and destroying a condition variable that a thread waits on is
// undefined (it can hang the exit).
template <typename T>
union Unending {
  Unending() : value() {}
  ~Unending() {}
  T value;
};

// The state's lock: a word that is 0 when the lock is free, 1 when it is held, and 2 when it is
// held and threads wait for it. Taking a free lock is one atomic instruction, and giving back one
// that nobody waits for is a load and a plain store, with no call into the C library. In a
// process with several threads, a lock given back by a second atomic instruction, as a
// std::mutex gives it back, made the text '1' twice as slow as in a process with one (22 ns
// against 11); given back by the store, it takes 17 ns. A thread that finds the lock held waits
// on a condition until the holder gives it back.
class StateMutex {
 public:
  void lock() {
    int expected = kFree;
    if (!word_.compare_exchange_strong(expected, kHeld, std::memory_order_acquire)) wait_for_lock();
  }
  void unlock() {
    const bool waited_for = word_.load(std::memory_order_relaxed) == kWaitedFor;
    word_.store(kFree, std::memory_order_release);
    if (waited_for) wake_one();
  }

 private:
  static constexpr int kFree = 0;
  static constexpr int kHeld = 1;
  static constexpr int kWaitedFor = 2;
  // A waiter that marks the word between the holder's load and store loses its mark, and with
  // it the signal; it looks again after this long.
  static constexpr std::chrono::microseconds kLookAgain{200};

  // Marks the lock as waited for and waits until it is free, as often as another thread takes
  // it first. A thread that takes it here leaves it marked, which costs one needless wake-up
  // at most when no one else waits. The word is marked with waiting_ held, and the holder
  // takes waiting_ before it signals, so no signal falls between a mark and the wait.
  [[gnu::noinline]] void wait_for_lock() {
    std::unique_lock guard(waiting_);
    while (word_.exchange(kWaitedFor, std::memory_order_acquire) != kFree)
      freed_.value.wait_for(guard, kLookAgain);
  }
  [[gnu::noinline]] void wake_one() {
    const std::lock_guard guard(waiting_);
    freed_.value.notify_one();
  }

  std::atomic<int> word_{kFree};
  std::mutex waiting_;
  Unending<std::condition_variable> freed_;
};

// Calls from several threads at once would tear the shared state apart; each call holds this
// for its whole pass, so every call stays one complete pass over one text.
StateMutex g_state_mutex;

// Whether this thread is the process's only one: then no other can start before this call
// returns, and there is no one to take the lock from.
bool single_threaded() noexcept {
#if VORMA32_KNOWS_SINGLE_THREADED
  return __libc_single_threaded != 0;
#else
  return false;
#endif
}

// The state's lock for the length of one call, skipped while the process has a single thread.
class StateLock {
 public:
  StateLock() : locked_(!single_threaded()) {
    if (locked_) g_state_mutex.lock();
  }
  ~StateLock() {
    if (locked_) g_state_mutex.unlock();
  }
  StateLock(const StateLock&) = delete;
  StateLock& operator=(const StateLock&) = delete;

 private:
  bool locked_;
};

}  // namespace

const char* error_text(int code) noexcept {
  if (code < 0 || static_cast<std::size_t>(code) >= kErrorTexts.size()) return "unknown error";
  return kErrorTexts[static_cast<std::size_t>(code)];
}

// Out of line, so that the jump is never in the function that set its abort point.
[[gnu::noinline, gnu::cold]] void abort_pass(EvaluationState& state) {
#ifdef VORMA32_LIBRARY_JUMPS
  std::longjmp(state.abort_point, 1);
#else
  __builtin_longjmp(state.abort_point, 1);
#endif
}

EvalResult evaluate(EvaluationState& state) {
  state.scanner.token_lookahead = TokenKind::none;
  state.depth = 0;
  if (VORMA32_SET_ABORT_POINT(state.abort_point) != 0) {
    return {Value::failure(static_cast<int>(state.error)), state.error_offset};
  }
  const Value v = parse_comma(state);
  if (peek_token(state) != TokenKind::end_of_input)
    raise_error(state, ErrorCode::end_of_input_expected);
  return {v, 0};
}

namespace {

EvalResult evaluate_locked(const char* text, bool quick_first) {
  const StateLock lock;
  const char* source = text != nullptr ? text : "";
  // One result, built in the caller's place: a copy of it, read back as one wide load right
  // after the quick pass has stored it field by field, would wait for those stores.
  EvalResult result{};
  if (quick_first && evaluate_quickly(g_state.variables, source, result)) return result;
  set_char_source(g_state.scanner, source);
  result = evaluate(g_state);
  return result;
}

}  // namespace

EvalResult evaluate_text(const char* text) { return evaluate_locked(text, true); }

EvalResult evaluate_text_fully(const char* text) { return evaluate_locked(text, false); }

VariableStore variables_snapshot() {
  const StateLock lock;
  return g_state.variables;
}

void reset_state() {
  const StateLock lock;
  for (std::size_t i = 0; i < kVariableCapacity; ++i) {
    const char* name = g_state.variables.slots[i].name;
    if (name != kPredefinedSlots[i].name) delete[] name;
  }
  g_state = EvaluationState{};
}

}  // namespace vorma

namespace {

// Reads each field on its own, as the quick pass stored it: one wide load of the kind and the
// integer together would wait for both stores.
double value_of(const char* text) {
  const vorma::EvalResult r = vorma::evaluate_text(text);
  switch (r.value.kind) {
    case vorma::Kind::integer: return static_cast<double>(r.value.integer);
    case vorma::Kind::real: return r.value.real;
    case vorma::Kind::failed: break;
  }
  return 0.0;
}

std::int16_t verdict_of(const char* text) {
  return vorma::evaluate_text(text).value.kind == vorma::Kind::failed ? -1 : 0;
}

}  // namespace

extern "C" {

VORMA32_API double VORMA32_CALL Expres(const char* text) { return value_of(text); }
VORMA32_API double VORMA32_CALL ExpresA(const char* text) { return value_of(text); }
VORMA32_API std::int16_t VORMA32_CALL Chkexpr(const char* text) { return verdict_of(text); }
VORMA32_API std::int16_t VORMA32_CALL ChkexprA(const char* text) { return verdict_of(text); }

}  // extern "C"
