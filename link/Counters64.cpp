/*
 * Does 64-bit arithmetic on two 32-bit halves and turns the results into the figures that the
 * windows show. DivModCounter64 is the base: Counter64ToStr draws one decimal figure after the
 * other from it, and FormatBytes scales with it before the figures are grouped. FormatSpeed works
 * on a signed 32-bit value instead and leaves the divided values to twoDecimals.
 */
#include "Counters64.h"

#include "National.h"
#include "Plm.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The protocol library writes its counters straight into ours.
static_assert(sizeof(Counter64) == sizeof(PlmCounter64));
static_assert(offsetof(Counter64, Low) == offsetof(PlmCounter64, Low));
static_assert(offsetof(Counter64, High) == offsetof(PlmCounter64, High));

namespace {

// Value (positive) as fixed-point text with two decimals: the value is first
// taken to 18 significant figures, then a remainder of half a hundredth or
// more rounds up.
QString twoDecimals(long double value)
{
    char scientific[64];
    std::snprintf(scientific, sizeof scientific, "%.17Le", value);
    const char *e = std::strchr(scientific, 'e');
    const int exponent = e ? std::atoi(e + 1) : 0;
    const int decimals = exponent >= 17 ? 3 : 17 - exponent;   // 18 significant figures
    char fixed[128];
    std::snprintf(fixed, sizeof fixed, "%.*Lf", decimals < 3 ? 3 : decimals, value);

    const char *point = std::strchr(fixed, '.');
    long long hundredths = std::atoll(fixed) * 100;
    if (point) {
        hundredths += (point[1] - '0') * 10 + (point[2] - '0');
        // Counting in hundredths lets the carry run through: 2047 bytes per second is 1.999 Kb/s,
        // which gives 199 hundredths plus one and is shown with 2 and 00.
        if (point[3] >= '5')
            ++hundredths;
    }
    return QString::number(hundredths / 100) + DecimalSeparator()
        + QStringLiteral("%1").arg(int(hundredths % 100), 2, 10, QChar(u'0'));
}

} // namespace

Counter64 MakeCounter64(uint32_t High, uint32_t Low)
{
    Counter64 c;
    c.Low = Low;
    c.High = High;
    return c;
}

uint32_t DivModCounter64(Counter64 &Value, uint32_t Divisor)
{
    // Long division in two steps: the remainder of the high half is put in front of the low half.
    // For High 1, Low 0 and divisor 10, High becomes 0 with remainder 1, then 4294967296 gives Low
    // 429496729 and the result 6.
    const uint32_t r = Value.High % Divisor;
    Value.High /= Divisor;
    const uint64_t rest = (uint64_t(r) << 32) | Value.Low;
    Value.Low = uint32_t(rest / Divisor);   // fits: r < Divisor
    return uint32_t(rest % Divisor);
}

QString Counter64ToStr(const Counter64 &Value)
{
    char figures[21];
    int pos = sizeof figures;
    Counter64 rest = Value;
    do {
        // Filled from the right. The largest value has 20 figures, so 21 places are enough, and
        // the do loop gives 0 its one figure.
        figures[--pos] = char('0' + DivModCounter64(rest, 10));
    } while (rest.High != 0 || rest.Low != 0);
    return QString::fromLatin1(figures + pos, qsizetype(sizeof figures) - pos);
}

int32_t CompareCounter64(const Counter64 &A, const Counter64 &B)
{
    if (A.High != B.High)
        return A.High < B.High ? -1 : 1;
    if (A.Low != B.Low)
        return A.Low < B.Low ? -1 : 1;
    return 0;
}

QString GroupThousands(const QString &S)
{
    const qsizetype length = S.size();
    QString result;
    result.reserve(length + length / 3);
    for (qsizetype k = 1; k <= length; ++k) {
        // At k there are length - k + 1 characters left. For 1234567 blanks go in at k = 2 (six
        // left) and k = 5 (three left).
        if (k >= 2 && (length - k + 1) % 3 == 0)
            result += u' ';
        result += S.at(k - 1);
    }
    return result;
}

QString FormatBytes(const Counter64 &Value)
{
    Counter64 shown = Value;
    const char *unit = "b";
    if (CompareCounter64(Value, MakeCounter64(0, 102400000)) >= 0) {
        DivModCounter64(shown, 1024000);
        unit = "Mb";
    } else if (CompareCounter64(Value, MakeCounter64(0, 102400)) >= 0) {
        DivModCounter64(shown, 1024);
        unit = "Kb";
    }
    return GroupThousands(Counter64ToStr(shown)) + u' ' + QLatin1String(unit);
}

QString FormatSpeed(int32_t Speed)
{
    if (Speed > 1024000)
        return twoDecimals(Speed / 1024000.0L) + QStringLiteral(" Mb/s");
    if (Speed > 1024)
        return twoDecimals(Speed / 1024.0L) + QStringLiteral(" Kb/s");
    return QString::number(Speed) + QStringLiteral(" b/s");
}
