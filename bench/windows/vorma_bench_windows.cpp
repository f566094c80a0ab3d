// Times VORMA32.dll as a 32-bit Windows program calls it: nanoseconds per ExpresA call for a set
// of texts, with the floating-point state of two kinds of host, one line per text.
//
//   vorma_bench_windows [--calls=N] [--rounds=N] [DLL]
//
// The DLL is VORMA32.dll beside the program unless another path is given. Each figure is the
// best of the rounds, each round timing N calls of one text with QueryPerformanceCounter.
#include <cpuid.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "../arguments.h"
#include "../corpus_texts.h"

namespace {

using Expres = double(__stdcall*)(const char*);

// The x87 control word, the sticky x87 flags and the MXCSR a host calls with.
struct Host {
  const char* name;
  std::uint16_t x87_control;
  std::uint16_t x87_flags;
  std::uint32_t mxcsr;
};

constexpr Host kHosts[] = {
    // As Windows starts a program: every exception masked, no flag raised.
    {"clean host", 0x027F, 0x0000, 0x1F80},
    // A Delphi program after its first inexact result: invalid, zero-divide and overflow
    // unmasked, inexact raised in both units.
    {"Delphi host", 0x1332, 0x0020, 0x1920},
};

struct Text {
  const char* label;
  std::string text;
};

// Texts of the benchmark corpus under their labels there, an empty one for the cost of a call
// itself, and one that raises x87 flags.
std::vector<Text> texts() {
  return {
      {"(empty)", ""},
      {"arith", corpus::kArith},
      {"parens", corpus::kParens},
      {"sin+pow", corpus::kSinPow},
      {"funcs", corpus::kFuncs},
      {"sum1..100", corpus::written_out_sum(100)},
      {"sample0", corpus::kSample0},
      {"sample1", corpus::kSample1},
      {"vars", corpus::kVars},
      {"logs", corpus::kLogs},
      {"science", corpus::kScience},
      {"len", corpus::kLength},
      {"err:syntax", corpus::kSyntaxError},
      {"err:div0", corpus::kDivisionByZero},
      {"overflow", "exp(1000) + 1"},
  };
}

// Puts the host's state in place. The timing loop below stores each result and does no
// arithmetic, so that nothing of this program traps in a host's state.
void enter_host(const Host& host) {
  std::uint8_t environment[28];
  asm volatile("fnstenv %0" : "=m"(environment));
  std::uint16_t control = host.x87_control;
  std::uint16_t status = 0;
  std::memcpy(&status, environment + 4, sizeof status);
  status = static_cast<std::uint16_t>((status & 0x7F00) | host.x87_flags);
  std::memcpy(environment, &control, sizeof control);
  std::memcpy(environment + 4, &status, sizeof status);
  std::uint32_t mxcsr = host.mxcsr;
  asm volatile("fldenv %0\n\tldmxcsr %1" : : "m"(environment), "m"(mxcsr));
}

// Back to the state this program runs in.
void leave_host(std::uint16_t control, std::uint32_t mxcsr) {
  asm volatile("fnclex\n\tfldcw %0\n\tldmxcsr %1" : : "m"(control), "m"(mxcsr));
}

double ns_per_call(Expres expres, const char* text, const Host& host, int calls, int rounds) {
  std::uint16_t control = 0;
  std::uint32_t mxcsr = 0;
  asm volatile("fnstcw %0\n\tstmxcsr %1" : "=m"(control), "=m"(mxcsr));
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  double best = 0.0;
  for (int round = 0; round < rounds; ++round) {
    LARGE_INTEGER start, stop;
    QueryPerformanceCounter(&start);
    enter_host(host);
    for (int i = 0; i < calls; ++i) {
      volatile double result = expres(text);
      static_cast<void>(result);
    }
    leave_host(control, mxcsr);
    QueryPerformanceCounter(&stop);
    const double ns = static_cast<double>(stop.QuadPart - start.QuadPart) * 1e9 /
                      static_cast<double>(frequency.QuadPart) / calls;
    if (round == 0 || ns < best) best = ns;
  }
  return best;
}

// Reads argument into count where it is option followed by a positive count.
bool read_count(std::string_view argument, std::string_view option, int& count) {
  const auto value = arguments::value_of(argument, option);
  if (!value) return false;
  count = arguments::count_of(*value);
  return count > 0;
}

// The processor's brand string, such as "AMD EPYC", or "a processor" where it has none.
std::string processor_name() {
  unsigned int words[12] = {};
  for (unsigned int leaf = 0; leaf < 3; ++leaf) {
    unsigned int* w = words + 4 * leaf;
    if (__get_cpuid(0x80000002u + leaf, &w[0], &w[1], &w[2], &w[3]) == 0) return "a processor";
  }
  char brand[sizeof words + 1] = {};
  std::memcpy(brand, words, sizeof words);
  std::string name = brand;
  name.erase(0, name.find_first_not_of(' '));
  name.erase(name.find_last_not_of(' ') + 1);
  return name.empty() ? "a processor" : name;
}

// "Wine 8.0" under Wine, "Windows 10.0.19045" on Windows.
std::string system_name() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  using WineVersion = const char*(__cdecl*)();
  if (const auto wine = reinterpret_cast<WineVersion>(
          reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version"))))
    return std::string("Wine ").append(wine());
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof version;
  using GetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  if (const auto get = reinterpret_cast<GetVersionFn>(
          reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
      get != nullptr && get(&version) == 0)
    return std::string("Windows ")
        .append(std::to_string(version.dwMajorVersion))
        .append(".")
        .append(std::to_string(version.dwMinorVersion))
        .append(".")
        .append(std::to_string(version.dwBuildNumber));
  return "Windows";
}

}  // namespace

int main(int argc, char** argv) {
  int calls = 20000;
  int rounds = 51;
  const char* library = "VORMA32.dll";
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (read_count(argument, "--calls=", calls) || read_count(argument, "--rounds=", rounds))
      continue;
    if (argument.substr(0, 2) == "--") {
      std::fputs("usage: vorma_bench_windows [--calls=N] [--rounds=N] [DLL]\n", stderr);
      return 2;
    }
    library = argv[i];
  }
  HMODULE dll = LoadLibraryA(library);
  const auto expres =
      dll == nullptr
          ? nullptr
          : reinterpret_cast<Expres>(reinterpret_cast<void*>(GetProcAddress(dll, "ExpresA")));
  if (expres == nullptr) {
    std::fprintf(stderr, "vorma_bench_windows: cannot load ExpresA from %s\n", library);
    return 1;
  }
  // The variables the texts use, as the main benchmark sets them.
  expres(corpus::priming_text().c_str());
  // A first stretch of calls, not reported: the first text timed came out up to twice as slow
  // without it.
  ns_per_call(expres, corpus::kArith, kHosts[0], calls, rounds);

  std::printf("%s under %s on %s, ns per ExpresA call (best of %d rounds of %d calls)\n\n", library,
              system_name().c_str(), processor_name().c_str(), rounds, calls);
  std::printf("%-12s %6s", "text", "bytes");
  for (const Host& host : kHosts) std::printf(" %12s", host.name);
  std::printf("\n");
  for (const Text& t : texts()) {
    std::printf("%-12s %6zu", t.label, t.text.size());
    for (const Host& host : kHosts)
      std::printf(" %12.1f", ns_per_call(expres, t.text.c_str(), host, calls, rounds));
    std::printf("\n");
  }
  std::printf(
      "\nclean host: control word 0x027F, MXCSR 0x1F80, no flag raised; Delphi host: control\n"
      "word 0x1332, MXCSR 0x1920, inexact raised in both units.\n");
  return 0;
}
