#pragma once

#include <QString>

// "%.*f" without the user's locale and without rounding as a shop does: the
// double's exact value to 0 to 99 decimals, the decimal point always '.'.
// The script language shows its numbers, which are doubles, by it.
QString ExactFixed(double value, int decimals);
