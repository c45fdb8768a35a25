#pragma once

#include <QString>

// "%.*f" without the user's locale (the decimal point is always '.'), with
// 0 to 99 decimals, rounded as a shop rounds: a half goes away from zero. The
// value is taken at the 15 significant digits that a double always holds, so
// that a price of 16.125 (12.90 x 1.250) or a typed 1.005 counts as the half
// it stands for, not as the binary value a hair below or above it. Where the
// last decimal lies beyond those digits, no half is in sight and the exact
// value is written; infinity and not-a-number as the C library writes them.
// A calculation and a text's number format round by it alike, so that a
// price worked out by one is shown by the other as it was computed.
QString RoundedFixed(double value, int decimals);

// "%.*f" without the user's locale and without rounding as a shop does: the
// double's exact value to 0 to 99 decimals, the decimal point always '.'.
QString ExactFixed(double value, int decimals);
