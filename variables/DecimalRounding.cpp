#include "variables/DecimalRounding.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

QString RoundedFixed(double value, int decimals)
{
    decimals = std::clamp(decimals, 0, 99);
    char buffer[512]; // the largest double has 309 digits before the point
    if (std::isfinite(value)) {
        constexpr int kDigits = 15;
        const auto scientific = std::to_chars(
            buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific, kDigits - 1);
        // "d.ddddddddddddddde[+-]xx"
        const std::string text(buffer, scientific.ptr);
        const std::string digits = text.substr(0, 1) + text.substr(2, kDigits - 1);
        const int exponent = std::atoi(text.c_str() + text.find('e') + 1);
        const int kept = exponent + 1 + decimals;
        if (scientific.ec == std::errc() && kept < kDigits) {
            // The value times ten to the decimals, in whole digits.
            std::string whole = kept > 0 ? digits.substr(0, size_t(kept)) : std::string("0");
            if (kept >= 0 && digits[size_t(kept)] >= '5') {
                size_t i = whole.size();
                while (i > 0 && whole[i - 1] == '9')
                    whole[--i] = '0';
                if (i == 0)
                    whole.insert(whole.begin(), '1');
                else
                    ++whole[i - 1];
            }
            if (whole.size() < size_t(decimals) + 1)
                whole.insert(0, size_t(decimals) + 1 - whole.size(), '0');
            if (decimals > 0)
                whole.insert(whole.size() - size_t(decimals), 1, '.');
            if (std::signbit(value))
                whole.insert(whole.begin(), '-');
            return QString::fromStdString(whole);
        }
    }
    return ExactFixed(value, decimals);
}

QString ExactFixed(double value, int decimals)
{
    decimals = std::clamp(decimals, 0, 99);
    char buffer[512]; // the largest double has 309 digits before the point
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc())
        return QString::number(value, 'f', decimals);
    return QString::fromLatin1(buffer, result.ptr - buffer);
}
