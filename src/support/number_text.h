// Numbers written for people: sizes and amounts with a fixed number of decimals.
#pragma once

#include <string>
#include <string_view>

namespace zoralt {

/// `value` with exactly `decimals` decimals, followed by `unit`. The decimal is the correctly
/// rounded value of the double (ties to even) and the locale is ignored: GTK sets it from the
/// environment, and a German one would turn "1.2 KB" into "1,2 KB".
std::string format_fixed(double value, int decimals, std::string_view unit);

}  // namespace zoralt
