#include "value_text.h"

#include <charconv>
#include <cmath>

namespace vormapp {

QString value_text(double value) {
  // A NaN's sign says nothing about the value; vorma shows every NaN the same way.
  if (std::isnan(value)) return QStringLiteral("nan");
  char buffer[32];  // the longest general form with 15 digits is 22 characters
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
  return QString::fromLatin1(buffer, result.ptr - buffer);
}

}  // namespace vormapp
