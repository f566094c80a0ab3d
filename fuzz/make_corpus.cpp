// Writes the seed corpus: every table of the shared test cases (and of the fuzzer's own
// findings) as one input whose texts are separated by NUL bytes, so that the fuzzer starts from
// sequences in which state carries over (an empty row becomes a reset of the state, not a text),
// and every row once more as an input of its own.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "cases.h"
#include "fuzz_findings.h"

namespace {

bool write_file(const std::string& path, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

bool write_table(const std::string& dir, const cases::Table& table) {
  std::string sequence;
  for (std::size_t i = 0; i < table.size; ++i) {
    const char* text = table.rows[i].text;
    if (i > 0) sequence += '\0';
    sequence += text;
    if (*text != '\0' && !write_file(dir + "/" + table.name + "-" + std::to_string(i), text))
      return false;
  }
  return write_file(dir + "/" + table.name, sequence);
}

std::string repeat(const std::string& unit, std::size_t times) {
  std::string s;
  for (std::size_t i = 0; i < times; ++i) s += unit;
  return s;
}

// Nesting at the bound, one opener beyond it and far beyond it, and tokens as long as the
// token text allows: the edges that random mutation reaches last.
bool write_edges(const std::string& dir) {
  static constexpr const char* kOpeners[] = {"(",     "-",      "+-",     "(-",   "sin(",
                                             "abs(-", "ucase(", "cat(1,", "x=",   "ltrim(1,",
                                             "len(",  "-(",     "a=(",    "rand("};
  int n = 0;
  for (const std::string opener : kOpeners) {
    // Each sign, group, call and assignment is a level.
    const auto levels =
        static_cast<std::size_t>(std::count_if(opener.begin(), opener.end(), [](char c) {
          return c == '(' || c == '+' || c == '-' || c == '=';
        }));
    const std::size_t at_bound = 256 / levels;
    for (const std::size_t times : {at_bound, at_bound + 1, 4000 / opener.size()}) {
      if (!write_file(dir + "/nesting-" + std::to_string(n++), repeat(opener, times) + "1"))
        return false;
    }
  }
  // Assignments to a variable that exists, which the quick pass nests itself.
  for (const std::size_t times : {256, 257}) {
    if (!write_file(dir + "/nesting-" + std::to_string(n++),
                    std::string("x=0") + '\0' + repeat("x=", times) + "1"))
      return false;
  }
  const std::string balanced = repeat("(", 256) + "1" + repeat(")", 256);
  const std::string longest_name(127, 'n');
  const std::string longest_number(127, '9');
  return write_file(dir + "/balanced", balanced) &&
         write_file(dir + "/long-tokens", longest_name + '\0' + longest_name + "n" + '\0' +
                                              longest_number + '\0' + longest_number + "+" + '\0' +
                                              "len(+)" + '\0' + "cat(+, +)");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: make_corpus DIRECTORY\n", stderr);
    return 2;
  }
  const std::string dir = argv[1];
  for (const cases::Table& table : cases::kTables) {
    if (!write_table(dir, table)) return 1;
  }
  for (const cases::Table& table : fuzz_findings::kTables) {
    if (!write_table(dir, table)) return 1;
  }
  return write_edges(dir) ? 0 : 1;
}
