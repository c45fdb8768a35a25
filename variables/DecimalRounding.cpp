/*
 * Formats a double from its exact binary value, so 2.675 to two decimals gives 2.67.
 */
#include "variables/DecimalRounding.h"

#include <algorithm>
#include <charconv>

QString ExactFixed(double value, int decimals)
{
    // With at most 99 decimals, the longest result is 410 characters: sign, 309 digits, point and
    // decimals.
    decimals = std::clamp(decimals, 0, 99);
    char buffer[512]; // the largest double has 309 digits before the point
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return QString::number(value, 'f', decimals);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}
