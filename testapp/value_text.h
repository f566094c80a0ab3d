#ifndef VORMAPP_VALUE_TEXT_H
#define VORMAPP_VALUE_TEXT_H

#include <QString>

namespace vormapp {

// A double as the window shows it: up to 15 significant digits, no trailing zeros (7 shows as
// 7), and '.' as the decimal point whatever the locale.
QString value_text(double value);

}  // namespace vormapp

#endif  // VORMAPP_VALUE_TEXT_H
