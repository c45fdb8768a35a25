#include "platform/Decimal.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>

namespace {
// Ten to the powers that fit GMP's unsigned long (64 bits here): the scales
// of ordinary prices and codes, multiplied and divided without a power of
// ten of GMP's own.
constexpr int kSmallPowers = 20;
static_assert(sizeof(unsigned long) >= 8, "ten to the 19th fits an unsigned long");
constexpr std::array<unsigned long, kSmallPowers> kPowers = [] {
    std::array<unsigned long, kSmallPowers> powers {};
    unsigned long power = 1;
    for (unsigned long& p : powers) {
        p = power;
        power *= 10;
    }
    return powers;
}();

// Ten to the power of n (0 or more).
void PowerOfTen(mpz_t out, int n)
{
    mpz_ui_pow_ui(out, 10, static_cast<unsigned long>(n));
}

// value times ten to the power of n (0 or more).
void MultiplyByPowerOfTen(mpz_t value, int n)
{
    if (n < kSmallPowers) {
        mpz_mul_ui(value, value, kPowers[size_t(n)]);
        return;
    }
    mpz_t factor;
    mpz_init(factor);
    PowerOfTen(factor, n);
    mpz_mul(value, value, factor);
    mpz_clear(factor);
}

// The decimal digits of |value|, leading zeros not counted; 1 for zero.
qsizetype DigitsOf(const mpz_t value)
{
    // GMP's count is exact or one too many.
    const size_t n = mpz_sizeinbase(value, 10);
    if (n <= 1)
        return 1;
    if (n <= size_t(kSmallPowers))
        return qsizetype(mpz_cmpabs_ui(value, kPowers[n - 1]) < 0 ? n - 1 : n);
    mpz_t bound;
    mpz_init(bound);
    PowerOfTen(bound, int(n - 1));
    const bool below = mpz_cmpabs(value, bound) < 0;
    mpz_clear(bound);
    return qsizetype(below ? n - 1 : n);
}

// value divided by ten to the power of places (1 or more), rounded a half
// away from zero, the sign kept.
void DivideRounded(mpz_t value, int places)
{
    const int sign = mpz_sgn(value);
    mpz_abs(value, value);
    if (places < kSmallPowers) {
        const unsigned long divisor = kPowers[size_t(places)];
        const unsigned long remainder = mpz_tdiv_q_ui(value, value, divisor);
        if (remainder >= divisor - remainder)
            mpz_add_ui(value, value, 1);
    } else {
        mpz_t divisor, remainder;
        mpz_inits(divisor, remainder, nullptr);
        PowerOfTen(divisor, places);
        mpz_tdiv_qr(value, remainder, value, divisor);
        mpz_mul_2exp(remainder, remainder, 1);
        if (mpz_cmp(remainder, divisor) >= 0)
            mpz_add_ui(value, value, 1);
        mpz_clears(divisor, remainder, nullptr);
    }
    if (sign < 0)
        mpz_neg(value, value);
}
} // namespace

CDecimal::CDecimal() { mpz_init(m_value); }

CDecimal::CDecimal(const CDecimal& other) : m_scale(other.m_scale) { mpz_init_set(m_value, other.m_value); }

CDecimal::CDecimal(CDecimal&& other) noexcept : m_scale(other.m_scale)
{
    // The other keeps a valid zero: GMP's swap moves the limbs only.
    mpz_init(m_value);
    mpz_swap(m_value, other.m_value);
}

CDecimal& CDecimal::operator=(const CDecimal& other)
{
    if (this != &other) {
        mpz_set(m_value, other.m_value);
        m_scale = other.m_scale;
    }
    return *this;
}

CDecimal& CDecimal::operator=(CDecimal&& other) noexcept
{
    mpz_swap(m_value, other.m_value);
    std::swap(m_scale, other.m_scale);
    return *this;
}

CDecimal::~CDecimal() { mpz_clear(m_value); }

bool CDecimal::Parse(QByteArrayView digits, bool negative, CDecimal& out)
{
    // Up to 19 digits are read as one unsigned long, the rest by GMP.
    unsigned long small = 0;
    qsizetype count = 0;
    int scale = 0;
    bool point = false;
    for (const char c : digits) {
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9')
            return false;
        if (++count < kSmallPowers)
            small = small * 10 + static_cast<unsigned long>(c - '0');
        if (point)
            ++scale;
    }
    if (count == 0)
        return false;
    if (count < kSmallPowers) {
        mpz_set_ui(out.m_value, small);
    } else {
        std::string plain;
        plain.reserve(size_t(count));
        for (const char c : digits)
            if (c != '.')
                plain += c;
        mpz_set_str(out.m_value, plain.c_str(), 10);
    }
    if (negative)
        mpz_neg(out.m_value, out.m_value);
    out.m_scale = scale;
    return true;
}

void CDecimal::Rescale(int scale)
{
    if (scale <= m_scale)
        return;
    MultiplyByPowerOfTen(m_value, scale - m_scale);
    m_scale = scale;
}

CDecimal CDecimal::AtOneScale(const CDecimal& a, const CDecimal& b, void (*op)(mpz_ptr, mpz_srcptr, mpz_srcptr))
{
    CDecimal result = a;
    CDecimal other = b;
    const int scale = std::max(a.m_scale, b.m_scale);
    result.Rescale(scale);
    other.Rescale(scale);
    op(result.m_value, result.m_value, other.m_value);
    return result;
}

CDecimal operator+(const CDecimal& a, const CDecimal& b)
{
    return CDecimal::AtOneScale(a, b, mpz_add);
}

CDecimal operator-(const CDecimal& a, const CDecimal& b)
{
    return CDecimal::AtOneScale(a, b, mpz_sub);
}

CDecimal operator*(const CDecimal& a, const CDecimal& b)
{
    CDecimal product;
    mpz_mul(product.m_value, a.m_value, b.m_value);
    product.m_scale = a.m_scale + b.m_scale;
    return product;
}

bool CDecimal::Divide(const CDecimal& a, const CDecimal& b, int decimals, CDecimal& quotient)
{
    if (b.IsZero())
        return false;
    if (a.IsZero()) {
        quotient = CDecimal();
        return true;
    }
    // The power of ten of the quotient's first digit: |a| / |b| lies in
    // [10^f, 10^(f + 1)) for f the difference of their digits, or one less.
    qsizetype f = DigitsOf(a.m_value) - DigitsOf(b.m_value);
    mpz_t n, d, remainder;
    mpz_inits(n, d, remainder, nullptr);
    mpz_abs(n, a.m_value);
    mpz_abs(d, b.m_value);
    {
        mpz_t lhs, rhs;
        mpz_init_set(lhs, n);
        mpz_init_set(rhs, d);
        MultiplyByPowerOfTen(f < 0 ? lhs : rhs, int(f < 0 ? -f : f));
        if (mpz_cmp(lhs, rhs) < 0)
            --f;
        mpz_clears(lhs, rhs, nullptr);
    }
    const qsizetype first = f + b.m_scale - a.m_scale;
    // Decimals of the quotient at the precision kept: kQuotientDigits
    // significant digits, or the decimals asked for where they lie beyond.
    const qsizetype digits = std::max<qsizetype>(kQuotientDigits, first + 1 + std::max(decimals, 0));
    const qsizetype kept = digits - 1 - first;
    // |a| / |b| times ten to the kept decimals, rounded: n / d.
    const qsizetype shift = b.m_scale - a.m_scale + kept;
    MultiplyByPowerOfTen(shift < 0 ? d : n, int(shift < 0 ? -shift : shift));
    mpz_tdiv_qr(n, remainder, n, d);
    mpz_mul_2exp(remainder, remainder, 1);
    if (mpz_cmp(remainder, d) >= 0)
        mpz_add_ui(n, n, 1);
    if (kept < 0)
        MultiplyByPowerOfTen(n, int(-kept));
    if (mpz_sgn(a.m_value) * mpz_sgn(b.m_value) < 0)
        mpz_neg(n, n);
    mpz_swap(quotient.m_value, n);
    quotient.m_scale = int(std::max<qsizetype>(kept, 0));
    mpz_clears(n, d, remainder, nullptr);
    return true;
}

CDecimal CDecimal::Rounded(int decimals) const
{
    decimals = std::max(decimals, 0);
    CDecimal rounded = *this;
    if (decimals >= m_scale) {
        rounded.Rescale(decimals);
        return rounded;
    }
    DivideRounded(rounded.m_value, m_scale - decimals);
    rounded.m_scale = decimals;
    return rounded;
}

QByteArray CDecimal::Fixed(int decimals) const
{
    decimals = std::max(decimals, 0);
    CDecimal rounded = Rounded(decimals);
    mpz_abs(rounded.m_value, rounded.m_value);
    QByteArray digits;
    if (mpz_fits_ulong_p(rounded.m_value)) {
        char buffer[24];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, mpz_get_ui(rounded.m_value)).ptr;
        digits = QByteArray(buffer, end - buffer);
    } else {
        digits = QByteArray(qsizetype(mpz_sizeinbase(rounded.m_value, 10)) + 1, '\0');
        mpz_get_str(digits.data(), 10, rounded.m_value);
        digits.truncate(qsizetype(qstrlen(digits.constData())));
    }
    if (digits.size() < decimals + 1)
        digits.prepend(QByteArray(decimals + 1 - digits.size(), '0'));
    if (decimals > 0)
        digits.insert(digits.size() - decimals, '.');
    if (IsNegative())
        digits.prepend('-');
    return digits;
}

bool CDecimal::IsZero() const { return mpz_sgn(m_value) == 0; }

bool CDecimal::IsNegative() const { return mpz_sgn(m_value) < 0; }
