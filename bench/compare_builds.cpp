// vorma_compare: two builds of the library timed against each other, text by text, in one
// process. On a shared virtual machine the speed of everything drifts by tens of percent within
// minutes, so two builds timed one after the other say little about each other. Timed in
// alternating batches, both see the same drift, and their ratio holds to a few percent.
//
//   vorma_compare [--rounds=N] [--calls=N] [--setup=TEXT] [--idle-thread] LIBRARY_A LIBRARY_B
//                 [TEXT_FILE]
//
// Each round times a batch of calls of one text in A and in B, A first in even rounds and B
// first in odd ones. For each text it prints the time per call of A and of B (the rounds' 25th
// percentile, which a burst of load elsewhere rarely reaches), B's time divided by A's, and the
// text; then the geometric mean of those ratios. The texts come from TEXT_FILE, one per line,
// or are the built-in set below. The setup text is evaluated once in each build first, to
// create the variables the texts use. Both builds must compute the same value and verdict for
// every text: they are to be one library built two ways. With --idle-thread, a second thread
// waits idle until the end, so that the libraries run as in a process with several threads,
// where each call takes the state's lock.
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "arguments.h"

namespace {

using arguments::count_of;
using arguments::value_of;

using Evaluate = double (*)(const char*);
using Check = std::int16_t (*)(const char*);

// Texts of the shapes a formula evaluator usually sees, with the variables of kDefaultSetup.
constexpr std::string_view kDefaultSetup = "a=123, b=5, x=3, y=4";
constexpr const char* kDefaultTexts[] = {
    "1+2*3-4/5",
    "((((((1+2)*3)-4)/5)+6)*7)",
    "1+2+3+4+5+6+7+8+9+10+11+12+13+14+15+16+17+18+19+20",
    "sin(1.5 * 3.141592653589793) + 2 ^ 3",
    "sqrt(2)*sqrt(2) + abs(-5.5) - exp(1)",
    "a*b + b/a - pi*e + a*2",
    "3*x^2 + 2*x*y - y/x + 1",
    "b = a*0.4, b*b + a/b",
    "ln(x) + lg(y)",
    "6.02214076e23 * 1.380649e-23 / 1.602176634e-19",
    "len(pi) * 2 + ucase(pi)",
    "1+2*3-4/5+6*7-8/0+1",
};

struct Options {
  int rounds = 120;
  int calls = 2000;
  std::string setup{kDefaultSetup};
  bool idle_thread = false;
  std::vector<std::string> paths;  // LIBRARY_A, LIBRARY_B and the optional TEXT_FILE
};

struct Build {
  const char* path;
  void* handle;
  Evaluate expres;
  Check chkexpr;
};

void say(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

int fail(std::string_view message) {
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fputc('\n', stderr);
  return 2;
}

// value with the given digits after the point, right-aligned in width characters.
std::string fixed(double value, int digits, std::size_t width) {
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, digits);
  std::string text(buf, r.ptr);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string decimal(std::size_t n) {
  char buf[24];
  return std::string(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}

bool parse_options(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (const auto rounds = value_of(argument, "--rounds=")) {
      options.rounds = count_of(*rounds);
      if (options.rounds < 0) return false;
    } else if (const auto calls = value_of(argument, "--calls=")) {
      options.calls = count_of(*calls);
      if (options.calls < 0) return false;
    } else if (const auto setup = value_of(argument, "--setup=")) {
      options.setup = *setup;
    } else if (argument == "--idle-thread") {
      options.idle_thread = true;
    } else if (argument.starts_with("--")) {
      return false;
    } else {
      options.paths.emplace_back(argument);
    }
  }
  return options.paths.size() == 2 || options.paths.size() == 3;
}

bool load(const char* path, Build& build) {
  build = {path, dlopen(path, RTLD_NOW | RTLD_LOCAL), nullptr, nullptr};
  if (build.handle == nullptr) return false;
  build.expres = reinterpret_cast<Evaluate>(dlsym(build.handle, "Expres"));
  build.chkexpr = reinterpret_cast<Check>(dlsym(build.handle, "Chkexpr"));
  return build.expres != nullptr && build.chkexpr != nullptr;
}

bool same_value(double x, double y) { return x == y || (std::isnan(x) && std::isnan(y)); }

// A thread that does nothing until it is let go, which it is when this goes out of scope.
class IdleThread {
 public:
  IdleThread() : thread_([this] { let_go_.wait(false); }) {}
  ~IdleThread() {
    let_go_ = true;
    let_go_.notify_one();
    thread_.join();
  }
  IdleThread(const IdleThread&) = delete;
  IdleThread& operator=(const IdleThread&) = delete;

 private:
  std::atomic<bool> let_go_{false};
  std::thread thread_;  // last: it starts once the flag it waits on exists
};

// Nanoseconds per call of text over `calls` calls. The compiler cannot leave out a call into
// another library, whose effects it does not know, even though the values go unused.
double time_batch(Evaluate expres, const char* text, int calls) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < calls; ++i) expres(text);
  const std::chrono::duration<double, std::nano> spent = std::chrono::steady_clock::now() - start;
  return spent.count() / calls;
}

double first_quartile(std::vector<double>& samples) {
  std::sort(samples.begin(), samples.end());
  return samples[samples.size() / 4];
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (!parse_options(argc, argv, options))
    return fail(
        "usage: vorma_compare [--rounds=N] [--calls=N] [--setup=TEXT] [--idle-thread] LIBRARY_A "
        "LIBRARY_B [TEXT_FILE]");
  Build builds[2];
  for (int i = 0; i < 2; ++i) {
    if (!load(options.paths[static_cast<std::size_t>(i)].c_str(), builds[i])) {
      const char* why = dlerror();
      return fail(std::string("cannot load ") + builds[i].path + ": " +
                  (why != nullptr ? why : "no Expres or Chkexpr in it"));
    }
  }
  // The loader hands out one copy of a file however often it is opened.
  if (builds[0].handle == builds[1].handle)
    return fail("the two libraries are one file; copy it to compare a build with itself");

  std::vector<std::string> texts(std::begin(kDefaultTexts), std::end(kDefaultTexts));
  if (options.paths.size() == 3) {
    std::ifstream in(options.paths[2]);
    if (!in) return fail("cannot read " + options.paths[2]);
    texts.clear();
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (!line.empty()) texts.push_back(line);
    }
    if (texts.empty()) return fail(options.paths[2] + " holds no text");
  }

  for (const Build& build : builds) build.expres(options.setup.c_str());
  for (const std::string& text : texts) {
    const double a = builds[0].expres(text.c_str());
    const double b = builds[1].expres(text.c_str());
    if (!same_value(a, b) || builds[0].chkexpr(text.c_str()) != builds[1].chkexpr(text.c_str()))
      return fail("the two libraries give different results for " + text);
  }

  std::optional<IdleThread> idle;
  if (options.idle_thread) idle.emplace();
  say("       A ns       B ns     B/A  text\n");
  double log_sum = 0.0;
  for (const std::string& text : texts) {
    std::vector<double> samples[2];
    for (int round = 0; round < options.rounds; ++round) {
      for (int turn = 0; turn < 2; ++turn) {
        const int which = (round % 2 == 0) ? turn : 1 - turn;
        samples[which].push_back(time_batch(builds[which].expres, text.c_str(), options.calls));
      }
    }
    const double a = first_quartile(samples[0]);
    const double b = first_quartile(samples[1]);
    log_sum += std::log(b / a);
    say(fixed(a, 1, 11) + fixed(b, 1, 11) + fixed(b / a, 3, 8) + "  " + text + "\n");
  }
  say("geometric mean of B/A over " + decimal(texts.size()) +
      " texts: " + fixed(std::exp(log_sum / static_cast<double>(texts.size())), 3, 0) + "\n");
  return 0;
}
