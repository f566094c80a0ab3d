// A 32-bit Windows client of VORMA32.dll, as such programs use it: LoadLibraryA from its own
// folder, GetProcAddress by name and by ordinal, __stdcall calls with 8-bit text. Each group of
// checks is one command-line argument; the process exits non-zero when any check fails and
// prints every failing check.
//
//   vorma32_client exports   names, ordinals, loading in every mode, entry point, threads
//   vorma32_client tables    the shared case tables, in every floating-point mode below
//   vorma32_client abort     errors deep in nesting, many times, on a small stack
//   vorma32_client version   the version resource, through the version API
#include <windows.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "../cases.h"

namespace {

constexpr const char* kLibrary = "VORMA32.dll";

int g_failures = 0;
std::string g_context;  // what is being checked, for the message of a trap

void fail(const std::string& what) {
  ++g_failures;
  std::fputs(("FAIL " + what + "\n").c_str(), stdout);
}

void check(bool ok, const std::string& what) {
  if (!ok) fail(what);
}

std::string hex(std::uint64_t value) {
  char text[24] = "0x";
  const auto end = std::to_chars(text + 2, text + sizeof text, value, 16).ptr;
  return std::string(text, end);
}

// The text of a row as C would spell it.
std::string quoted(const char* text) {
  std::string out = "'";
  for (const char byte : std::string_view(text)) {
    const auto c = static_cast<unsigned char>(byte);
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char code[4];
      const auto end = std::to_chars(code, code + sizeof code, c, 16).ptr;
      out += "\\x" + std::string(code, end);
    }
  }
  return out + "'";
}

std::string number(double value) {
  char text[64];
  const auto end = std::to_chars(text, text + sizeof text, value).ptr;
  std::uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return std::string(text, end) + " (" + hex(bits) + ")";
}

// A floating-point trap anywhere in the process is a failure of the row being evaluated.
LONG CALLBACK report_trap(EXCEPTION_POINTERS* info) {
  const DWORD code = info->ExceptionRecord->ExceptionCode;
  const bool floating =
      (code >= EXCEPTION_FLT_DENORMAL_OPERAND && code <= EXCEPTION_FLT_UNDERFLOW) ||
      code == 0xC00002B4 || code == 0xC00002B5;  // SSE multiple faults, traps
  if (!floating) return EXCEPTION_CONTINUE_SEARCH;
  fail("floating-point trap " + hex(code) + " during " + g_context);
  std::fflush(stdout);
  ExitProcess(3);
}

// ---------------------------------------------------------------------------------------------
// Calling an export through a __stdcall pointer with a chosen floating-point state, and
// reading back what the call left: stack pointer, callee-saved registers, x87 control and
// status words, MXCSR. The call and the reads are assembly so that no client code runs in the
// chosen state (which may trap on anything), and the result is stored only after the client's
// own state is back.

struct Probe {
  void* function;                // 0   the export
  const char* text;              // 4
  std::uint32_t x87_control;     // 8   state to call with
  std::uint32_t mxcsr;           // 12
  std::uint32_t x87_flags;       // 16  sticky x87 flags to call with (masked ones only)
  std::uint32_t home_control;    // 20  the client's own state, restored after the call
  std::uint32_t home_mxcsr;      // 24
  std::uint32_t returns_double;  // 28
  double value;                  // 32  results
  std::uint32_t eax;             // 40
  std::int32_t stack_delta;      // 44  stack pointer after the call minus before it
  std::uint32_t control_after;   // 48
  std::uint32_t status_after;    // 52
  std::uint32_t mxcsr_after;     // 56
  std::uint32_t registers_kept;  // 60  ebx, esi, edi as they were
  std::uint8_t scratch[28];      // 64  an x87 environment
  std::uint32_t misalignment;    // 92  bytes taken off the stack before the call
};
static_assert(offsetof(Probe, value) == 32 && offsetof(Probe, scratch) == 64 &&
              offsetof(Probe, misalignment) == 92);

extern "C" void vorma32_probe(Probe* probe);
asm(R"(
.text
.globl _vorma32_probe
.def _vorma32_probe; .scl 2; .type 32; .endef
_vorma32_probe:
  pushl %ebp
  movl %esp, %ebp
  pushl %ebx
  pushl %esi
  pushl %edi
  movl 8(%ebp), %ebx
  fnstenv 64(%ebx)
  movw 68(%ebx), %cx
  andw $0x7F00, %cx
  orw 16(%ebx), %cx
  movw %cx, 68(%ebx)
  movw 8(%ebx), %cx
  movw %cx, 64(%ebx)
  fldenv 64(%ebx)
  ldmxcsr 12(%ebx)
  movl $0x5EB1C0DE, %esi
  movl $0x0D15EA5E, %edi
  andl $-16, %esp
  subl 92(%ebx), %esp
  movl %esp, 44(%ebx)
  pushl 4(%ebx)
  call *0(%ebx)
  movl 8(%ebp), %ecx
  fnstsw 52(%ecx)
  fnstcw 48(%ecx)
  stmxcsr 56(%ecx)
  movl %eax, 40(%ecx)
  movl %esp, %eax
  subl 44(%ecx), %eax
  movl %eax, 44(%ecx)
  xorl %eax, %eax
  cmpl $0x5EB1C0DE, %esi
  jne 1f
  cmpl $0x0D15EA5E, %edi
  jne 1f
  cmpl %ecx, %ebx
  jne 1f
  movl $1, %eax
1:
  movl %eax, 60(%ecx)
  leal -12(%ebp), %esp
  fnclex
  fldcw 20(%ecx)
  ldmxcsr 24(%ecx)
  cmpl $0, 28(%ecx)
  je 2f
  fstpl 32(%ecx)
2:
  popl %edi
  popl %esi
  popl %ebx
  popl %ebp
  ret
)");

// Stand-ins with the exports' calling convention that touch no floating-point state but the
// result register: what the probe reads back after them is what the processor reports for a
// mode (it reads some reserved control bits as set, for example).
extern "C" double __stdcall vorma32_no_op_double(const char*);
extern "C" std::int16_t __stdcall vorma32_no_op_int16(const char*);
asm(R"(
.text
.globl _vorma32_no_op_double@4
.def _vorma32_no_op_double@4; .scl 2; .type 32; .endef
_vorma32_no_op_double@4:
  fldz
  ret $4
.globl _vorma32_no_op_int16@4
.def _vorma32_no_op_int16@4; .scl 2; .type 32; .endef
_vorma32_no_op_int16@4:
  xorl %eax, %eax
  ret $4
)");

std::uint32_t current_x87_control() {
  std::uint16_t control;
  asm volatile("fnstcw %0" : "=m"(control));
  return control;
}

std::uint32_t current_mxcsr() {
  std::uint32_t mxcsr;
  asm volatile("stmxcsr %0" : "=m"(mxcsr));
  return mxcsr;
}

// A floating-point state a host may call with, and the stack alignment it calls with (Windows
// keeps the stack 4-byte aligned only).
struct Mode {
  const char* name;
  std::uint32_t x87_control;
  std::uint32_t mxcsr;
  std::uint32_t x87_flags;
  std::uint32_t stack_misalignment;
};

std::vector<Mode> modes() {
  return {
      {"as the process started", current_x87_control(), current_mxcsr(), 0, 0},
      {"Windows default", 0x027F, 0x1F80, 0, 4},
      // Invalid, zero-divide and overflow unmasked in both units, as Delphi programs run.
      {"strict host", 0x1332, 0x1900, 0, 8},
      // Every exception unmasked, 24-bit precision, round toward zero, flush-to-zero and
      // denormals-are-zero.
      {"everything unmasked", 0x0C40, 0xE040, 0, 12},
      // Round upward, with inexact flags already raised that must survive the call.
      {"round up, sticky flags", 0x0B7F, 0x5FA0, 0x20, 4},
      // A Delphi program after its first inexact result: the flag stays raised through calls
      // that raise others (which must not reach it) and calls that raise none.
      {"strict host, inexact raised", 0x1332, 0x1920, 0x20, 8},
  };
}

struct Outcome {
  double value = 0.0;
  std::int16_t verdict = 0;
  std::uint32_t word = 0;  // the whole of eax
};

Probe probe_call(void* function, bool returns_double, const char* text, const Mode& mode) {
  Probe probe{};
  probe.function = function;
  probe.text = text;
  probe.x87_control = mode.x87_control;
  probe.mxcsr = mode.mxcsr;
  probe.x87_flags = mode.x87_flags;
  probe.home_control = current_x87_control();
  probe.home_mxcsr = current_mxcsr();
  probe.returns_double = returns_double ? 1 : 0;
  probe.misalignment = mode.stack_misalignment;
  vorma32_probe(&probe);
  return probe;
}

// Calls one export in one mode and checks that it left the stack, the callee-saved registers,
// the x87 register stack and every control and sticky bit as a no-op function leaves them.
Outcome call(void* function, bool returns_double, const char* text, const Mode& mode) {
  void* no_op = returns_double ? reinterpret_cast<void*>(vorma32_no_op_double)
                               : reinterpret_cast<void*>(vorma32_no_op_int16);
  const Probe want = probe_call(no_op, returns_double, "", mode);
  const Probe got = probe_call(function, returns_double, text, mode);
  check(got.stack_delta == 0, g_context + ": stack moved by " + std::to_string(got.stack_delta));
  check(got.registers_kept == 1, g_context + ": a callee-saved register changed");
  check((got.control_after & 0xFFFF) == (want.control_after & 0xFFFF),
        g_context + ": x87 control word " + hex(got.control_after & 0xFFFF) + ", was " +
            hex(want.control_after & 0xFFFF));
  check(got.mxcsr_after == want.mxcsr_after,
        g_context + ": MXCSR " + hex(got.mxcsr_after) + ", was " + hex(want.mxcsr_after));
  // The condition codes (C0 to C3) are scratch for any function; everything else counts.
  constexpr std::uint32_t kStatusKept = 0xB8FF;
  check((got.status_after & kStatusKept) == (want.status_after & kStatusKept),
        g_context + ": x87 status word " + hex(got.status_after & 0xFFFF) + ", was " +
            hex(want.status_after & 0xFFFF));
  return {got.value, static_cast<std::int16_t>(got.eax & 0xFFFF), got.eax};
}

// ---------------------------------------------------------------------------------------------

struct Export {
  const char* name;
  WORD ordinal;
  bool returns_double;
};
constexpr Export kExports[] = {
    {"ExpresA", 2, true},
    {"ChkexprA", 3, false},
    {"Expres", 4, true},
    {"Chkexpr", 5, false},
};

void* by_name(HMODULE library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(library, name));
}
void* by_ordinal(HMODULE library, WORD ordinal) {
  return reinterpret_cast<void*>(GetProcAddress(library, MAKEINTRESOURCEA(ordinal)));
}

void stop(const std::string& why) {
  fail(why);
  std::fflush(stdout);
  ExitProcess(2);
}

// Unloads the library in full; its next load starts from its initial state.
void unload_library() {
  for (int attempt = 0; attempt < 16; ++attempt) {
    HMODULE loaded = GetModuleHandleA(kLibrary);
    if (loaded == nullptr) return;
    FreeLibrary(loaded);
  }
  stop(std::string(kLibrary) + " stays loaded after FreeLibrary");
}

// A library with none of the state earlier calls left in it.
HMODULE fresh_library() {
  unload_library();
  HMODULE library = LoadLibraryA(kLibrary);
  if (library == nullptr)
    stop(std::string("LoadLibraryA(\"") + kLibrary + "\"): error " +
         std::to_string(GetLastError()));
  return library;
}

void check_export_table() {
  HMODULE library = fresh_library();
  for (const Export& e : kExports) {
    void* named = by_name(library, e.name);
    check(named != nullptr, std::string(e.name) + " not found by name");
    check(named == by_ordinal(library, e.ordinal),
          std::string(e.name) + " differs from ordinal " + std::to_string(e.ordinal));
    const std::string plain = e.name;
    const std::string decorated[] = {std::string("_").append(plain),
                                     std::string(plain).append("@4"),
                                     std::string("_").append(plain).append("@4")};
    for (const std::string& name : decorated)
      check(by_name(library, name.c_str()) == nullptr, name + " is exported");
  }
  for (const WORD unused : {WORD{1}, WORD{6}})
    check(by_ordinal(library, unused) == nullptr,
          "ordinal " + std::to_string(unused) + " is exported");
  for (const char* internal : {"DllMain", "DllMainCRTStartup", "evaluate_text", "raise_error"})
    check(by_name(library, internal) == nullptr, std::string(internal) + " is exported");
}

// Hosts load and unload the library in their own floating-point state: neither may trap or
// change it (a runtime that resets the x87 when it starts would).
void check_load_in_every_mode() {
  void* load =
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "LoadLibraryA"));
  void* unload =
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "FreeLibrary"));
  for (const Mode& mode : modes()) {
    unload_library();
    g_context = std::string(mode.name) + ", LoadLibraryA";
    const Outcome loaded = call(load, false, kLibrary, mode);
    auto* library = reinterpret_cast<HMODULE>(static_cast<std::uintptr_t>(loaded.word));
    check(library != nullptr && library == GetModuleHandleA(kLibrary), g_context);
    if (library == nullptr) continue;
    g_context = std::string(mode.name) + ", ExpresA('exp(1000)') after loading";
    check(call(by_name(library, "ExpresA"), true, "exp(1000)", mode).value == cases::kInf,
          g_context);
    g_context = std::string(mode.name) + ", FreeLibrary";
    check(call(unload, false, reinterpret_cast<const char*>(library), mode).word != 0, g_context);
  }
}

using Evaluate = double(__stdcall*)(const char*);
Evaluate g_expres = nullptr;
double g_from_thread[3] = {};

DWORD WINAPI evaluate_on_thread(LPVOID) {
  g_from_thread[0] = g_expres("2^3^2");
  g_from_thread[1] = g_expres("rand(32767)");
  g_from_thread[2] = g_expres("rand(32767)");
  return 0;
}

// The loader's thread notifications reach the entry point and are answered with success. A
// call from another thread works as one from the main thread, and each thread draws its own
// sequence of random numbers (thread-local state in a DLL that is loaded at run time).
void check_threads() {
  HMODULE library = fresh_library();
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(library);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(
      reinterpret_cast<const BYTE*>(library) + dos->e_lfanew);
  using Entry = BOOL(WINAPI*)(HINSTANCE, DWORD, LPVOID);
  const auto entry = reinterpret_cast<Entry>(reinterpret_cast<const BYTE*>(library) +
                                             nt->OptionalHeader.AddressOfEntryPoint);
  check(entry(library, DLL_THREAD_ATTACH, nullptr) == TRUE, "thread attach refused");
  check(entry(library, DLL_THREAD_DETACH, nullptr) == TRUE, "thread detach refused");

  g_expres = reinterpret_cast<Evaluate>(by_name(library, "ExpresA"));
  check(g_expres("rand(32767)") == 41.0, "first random number of the main thread");
  HANDLE thread = CreateThread(nullptr, 0, evaluate_on_thread, nullptr, 0, nullptr);
  check(thread != nullptr && WaitForSingleObject(thread, 10000) == WAIT_OBJECT_0,
        "second thread did not finish");
  if (thread != nullptr) CloseHandle(thread);
  check(g_from_thread[0] == 64.0, "ExpresA on a second thread: " + number(g_from_thread[0]));
  check(g_from_thread[1] == 41.0 && g_from_thread[2] == 18467.0,
        "random numbers of the second thread: " + number(g_from_thread[1]) + ", " +
            number(g_from_thread[2]));
  check(g_expres("rand(32767)") == 18467.0, "second random number of the main thread");
}

// ---------------------------------------------------------------------------------------------

bool matches(const cases::Case& row, const Export& e, const Outcome& got) {
  const bool failed = row.kind == cases::failed;
  if (!e.returns_double) return got.verdict == (failed ? -1 : 0);
  if (failed) return got.value == 0.0 && !std::signbit(got.value);
  return cases::same_value(row.expected, got.value, row.tolerance);
}

std::string expected_text(const cases::Case& row, const Export& e) {
  if (!e.returns_double) return row.kind == cases::failed ? "-1" : "0";
  return row.kind == cases::failed ? "0.0 (error " + number(row.expected) + ")"
                                   : number(row.expected);
}

// One table through one export from a fresh library; returns what each row gave.
std::vector<Outcome> run_table(const cases::Table& table, const Export& e, bool use_ordinal,
                               const Mode& mode) {
  HMODULE library = fresh_library();
  void* function = use_ordinal ? by_ordinal(library, e.ordinal) : by_name(library, e.name);
  std::vector<Outcome> outcomes;
  for (std::size_t i = 0; i < table.size; ++i) {
    const cases::Case& row = table.rows[i];
    g_context =
        std::string(mode.name) + ", " + table.name + ", " + e.name + "(" + quoted(row.text) + ")";
    const Outcome got = call(function, e.returns_double, row.text, mode);
    if (!matches(row, e, got))
      fail(g_context + ": expected " + expected_text(row, e) + ", got " +
           (e.returns_double ? number(got.value) : std::to_string(got.verdict)));
    outcomes.push_back(got);
  }
  return outcomes;
}

bool same_bits(const Outcome& a, const Outcome& b, const Export& e) {
  if (!e.returns_double) return a.verdict == b.verdict;
  return std::memcmp(&a.value, &b.value, sizeof a.value) == 0;
}

// Every mode must give the very same bits as the first: the host's floating-point state has no
// say in the results. The modes at odd indexes (the second, the fourth, ...) look each export up
// by its ordinal, the others by name.
void check_tables() {
  const std::vector<Mode> all_modes = modes();
  for (const cases::Table& table : cases::kTables) {
    for (const Export& e : kExports) {
      std::vector<Outcome> reference;
      for (std::size_t m = 0; m < all_modes.size(); ++m) {
        const std::vector<Outcome> got = run_table(table, e, m % 2 == 1, all_modes[m]);
        if (m == 0) reference = got;
        for (std::size_t i = 0; i < got.size() && i < reference.size(); ++i)
          check(same_bits(got[i], reference[i], e),
                std::string(all_modes[m].name) + ", " + table.name + ", " + e.name + "(" +
                    quoted(table.rows[i].text) + ") differs from " + all_modes[0].name);
      }
    }
  }
}

// ---------------------------------------------------------------------------------------------

// An error deep inside nesting abandons every frame of the pass at once. Done many times over,
// in every mode and on a thread with a small stack, a fault in that path (a stack or exception
// registration left behind, a state not reset) would show as a wrong result or a crash.
constexpr int kDeepestNesting = 256;

std::string nested(int levels) {
  return std::string(static_cast<std::size_t>(levels), '(') + "1" +
         std::string(static_cast<std::size_t>(levels), ')');
}

DWORD WINAPI abort_many_times(LPVOID) {
  HMODULE library = fresh_library();
  const std::string deepest = nested(kDeepestNesting);
  const std::string deeper = nested(kDeepestNesting + 1);
  const Export& expres_a = kExports[0];
  const Export& chkexpr_a = kExports[1];
  void* value = by_name(library, expres_a.name);
  void* verdict = by_name(library, chkexpr_a.name);
  for (const Mode& mode : modes()) {
    for (int round = 0; round < 200; ++round) {
      g_context = std::string(mode.name) + ", deepest nesting, round " + std::to_string(round);
      check(call(value, true, deepest.c_str(), mode).value == 1.0, g_context);
      g_context = std::string(mode.name) + ", one level deeper, round " + std::to_string(round);
      check(call(verdict, false, deeper.c_str(), mode).verdict == -1, g_context);
      check(call(verdict, false, "sin(1", mode).verdict == -1, g_context + ", then 'sin(1'");
      check(call(value, true, "2^3^2", mode).value == 64.0, g_context + ", then '2^3^2'");
    }
  }
  return 0;
}

void check_abort_path() {
  constexpr SIZE_T kSmallStack = 256 * 1024;
  HANDLE thread = CreateThread(nullptr, kSmallStack, abort_many_times, nullptr,
                               STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
  check(thread != nullptr && WaitForSingleObject(thread, 60000) == WAIT_OBJECT_0,
        "the thread with a small stack did not finish");
  if (thread != nullptr) CloseHandle(thread);
}

// ---------------------------------------------------------------------------------------------

std::string version_string(const std::vector<char>& block, const std::string& key) {
  struct Translation {
    WORD language;
    WORD code_page;
  }* translation = nullptr;
  UINT size = 0;
  if (!VerQueryValueA(block.data(), "\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translation), &size) ||
      size < sizeof *translation)
    return "(no translation)";
  char path[96];
  std::snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", translation->language,
                translation->code_page, key.c_str());
  char* value = nullptr;
  if (!VerQueryValueA(block.data(), path, reinterpret_cast<void**>(&value), &size) || size == 0)
    return "(no " + key + ")";
  return value;
}

void check_version() {
  HMODULE library = fresh_library();
  char file[MAX_PATH];
  check(GetModuleFileNameA(library, file, sizeof file) != 0, "GetModuleFileNameA");
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeA(file, &handle);
  check(size != 0, "no version resource");
  if (size == 0) return;
  std::vector<char> block(size);
  check(GetFileVersionInfoA(file, 0, size, block.data()) != 0, "GetFileVersionInfoA");
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  check(VerQueryValueA(block.data(), "\\", reinterpret_cast<void**>(&fixed), &length) &&
            length >= sizeof *fixed,
        "no fixed version information");
  if (fixed == nullptr) return;
  check(fixed->dwSignature == 0xFEEF04BD, "version signature " + hex(fixed->dwSignature));
  check(fixed->dwFileVersionMS == 0x00020014 && fixed->dwFileVersionLS == 0,
        "file version " + hex(fixed->dwFileVersionMS) + "." + hex(fixed->dwFileVersionLS));
  check(fixed->dwProductVersionMS == 0x00020002 && fixed->dwProductVersionLS == 0,
        "product version " + hex(fixed->dwProductVersionMS) + "." + hex(fixed->dwProductVersionLS));
  check(fixed->dwFileType == VFT_DLL, "file type " + hex(fixed->dwFileType));
  for (const auto& [key, expected] :
       {std::pair<std::string, std::string>{"FileDescription", "EXPRESSION PARSING"},
        {"FileVersion", "2.20.0.0"},
        {"ProductVersion", "2.2.0.0"},
        {"OriginalFilename", "VORMA32.dll"}}) {
    const std::string got = version_string(block, key);
    check(got == expected, key + " is \"" + got + "\"");
  }
}

}  // namespace

int main(int argc, char** argv) {
  AddVectoredExceptionHandler(1, report_trap);
  const std::string group = argc > 1 ? argv[1] : "";
  if (group == "exports") {
    check_export_table();
    check_load_in_every_mode();
    check_threads();
  } else if (group == "tables") {
    check_tables();
  } else if (group == "abort") {
    check_abort_path();
  } else if (group == "version") {
    check_version();
  } else {
    std::fputs("usage: vorma32_client exports|tables|abort|version\n", stderr);
    return 2;
  }
  std::fputs((group + ": " + std::to_string(g_failures) + " failure(s)\n").c_str(), stdout);
  return g_failures == 0 ? 0 : 1;
}
