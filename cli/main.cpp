// vorma: evaluates the texts given as arguments, in order, in one process, so that the
// variables of one text carry over to the next.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "exports.h"

namespace {

// Up to 15 significant digits and no trailing zeros, with '.' whatever the locale.
void print_value(vorma::Value v) {
  char buffer[64];
  const double x = v.kind == vorma::Kind::integer ? static_cast<double>(v.integer) : v.real;
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::general, 15);
  std::fwrite(buffer, 1, static_cast<std::size_t>(result.ptr - buffer), stdout);
  std::fputc('\n', stdout);
}

int usage() {
  std::fputs("usage: vorma TEXT...\n", stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return usage();
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const vorma::EvalResult r = vorma::evaluate_text(argv[i]);
    if (r.value.kind == vorma::Kind::failed) {
      std::fprintf(stderr, "vorma: error %d: %s\n", r.value.integer, vorma::error_text(r.value.integer));
      status = 1;
    } else {
      print_value(r.value);
    }
  }
  return status;
}
