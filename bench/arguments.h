// Reading the --name=value options of the benchmark programs.
#pragma once

#include <charconv>
#include <optional>
#include <string_view>

namespace arguments {

// The text after option, a prefix such as "--rounds=", or nothing when argument is not it.
inline std::optional<std::string_view> value_of(std::string_view argument,
                                                std::string_view option) {
  if (!argument.starts_with(option)) return std::nullopt;
  return argument.substr(option.size());
}

// A positive count, or -1.
inline int count_of(std::string_view text) {
  int n = 0;
  const char* last = text.data() + text.size();
  const auto r = std::from_chars(text.data(), last, n);
  return r.ec == std::errc{} && r.ptr == last && n > 0 ? n : -1;
}

}  // namespace arguments
