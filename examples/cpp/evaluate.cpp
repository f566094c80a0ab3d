// Evaluates a few texts through the VORMA32 C interface, from C++.
//
// Build against an installed VORMA32, in CMake:
//   find_package(VORMA32 2.20 REQUIRED)
//   target_link_libraries(app PRIVATE VORMA32::VORMA32)
#include <charconv>
#include <cstdio>
#include <optional>
#include <string>

#include <vorma32.h>

namespace {

// The value of text, or nothing when it fails. Chkexpr runs the text a second time, so it
// is only asked when the value alone (0.0) cannot tell a failure from a zero.
std::optional<double> evaluate(const std::string& text) {
  const double value = Expres(text.c_str());
  if (value == 0.0 && Chkexpr(text.c_str()) != 0) return std::nullopt;
  return value;
}

// std::to_chars writes '.' whatever the locale.
std::string to_text(double value) {
  char buffer[32];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  return std::string(buffer, result.ptr);
}

}  // namespace

int main() {
  const char* const texts[] = {
      "sin(1.5 * pi) + 2 ^ 3", "rate = 0.25", "100 * rate", "100/3", "100.0/3", "0", "1/0"};
  for (const std::string text : texts) {
    const std::optional<double> value = evaluate(text);
    const std::string shown = value ? to_text(*value) : "fails";
    std::printf("%s -> %s\n", text.c_str(), shown.c_str());
  }
  return Chkexpr("1/0") == -1 && Chkexpr("2*pi") == 0 ? 0 : 1;
}
