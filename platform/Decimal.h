#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <gmp.h>

// A decimal number held exactly: a whole number of any size (GMP's) times
// ten to the minus its scale. A price, a weight or an SSCC keeps every digit
// it was written with, and a sum, a difference or a product every digit the
// arithmetic gives; only a quotient and the rounding to a number of
// decimals ever drop digits, and both round a half away from zero, as a
// shop rounds. No digit is ever made up, as a double's binary value would
// make them up beyond its 15 to 17 significant digits.
class CDecimal {
public:
    // Significant digits a quotient is computed to at least (as many as a
    // decimal library computes by default), more where the decimals asked
    // for lie beyond them.
    static constexpr int kQuotientDigits = 28;

    CDecimal();
    CDecimal(const CDecimal& other);
    CDecimal(CDecimal&& other) noexcept;
    CDecimal& operator=(const CDecimal& other);
    CDecimal& operator=(CDecimal&& other) noexcept;
    ~CDecimal();

    // Digits with at most one '.' among or before them ("12.50", ".5",
    // "376123450000000016"), as a number's exact digits are written, and
    // its sign; false, leaving out untouched, for anything else.
    static bool Parse(QByteArrayView digits, bool negative, CDecimal& out);

    friend CDecimal operator+(const CDecimal& a, const CDecimal& b);
    friend CDecimal operator-(const CDecimal& a, const CDecimal& b);
    friend CDecimal operator*(const CDecimal& a, const CDecimal& b);
    // The quotient a / b computed to kQuotientDigits significant digits, or
    // to as many more as reach that many decimals, rounded a half away from
    // zero at its last digit; false for a divisor of zero. Its Fixed to
    // those decimals then holds only digits the division computed.
    static bool Divide(const CDecimal& a, const CDecimal& b, int decimals, CDecimal& quotient);

    // "%.*f" of the number: its digits, '.' and that many decimals (0 or
    // more, none without the point), rounded a half away from zero. A
    // number below zero keeps its minus also where it rounds to zero
    // ("-0.00"), as a decimal library writes it; zero itself has none.
    QByteArray Fixed(int decimals) const;

    bool IsZero() const;
    bool IsNegative() const;

private:
    // The same number held with more decimals (scale at least its own).
    void Rescale(int scale);
    // op applied to the digits of a and b held with the larger of their
    // scales: a sum or a difference.
    static CDecimal AtOneScale(const CDecimal& a, const CDecimal& b, void (*op)(mpz_ptr, mpz_srcptr, mpz_srcptr));
    // The number rounded to that many decimals (0 or more), a half away
    // from zero, and held with exactly that many.
    CDecimal Rounded(int decimals) const;

    mpz_t m_value;
    int m_scale = 0;
};
