/*
 * Supplies the script clock and turns its seconds into local date text. A caller that wants the
 * program's week numbers runs SubstituteWeekNumber before FormatScriptTime, because strftime gives
 * %U and %W meanings of its own. Both go through LocalTime, and when that fails the first answers
 * the format unchanged and the second an empty string.
 */
#include "variables/ScriptTime.h"

#include <ctime>

#include "variables/ScriptLocale.h"

namespace {
// A static inside the function is built on first use, so a clock can be set even during static
// initialisation. The reference lets reader and setter share one object.
std::function<qint64()>& Clock()
{
    static std::function<qint64()> clock;
    return clock;
}

bool IsLeapYear(qint64 y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Weekday of 1 January of a year of the Gregorian calendar, 0 Sunday to 6 Saturday.
int NewYearWeekday(qint64 y)
{
    // Days from 1 January 1970 to 1 January of y, counted in 400-year eras.
    const qint64 yp = y - 1; // years before y whose leap days have passed
    // Division truncates toward zero, so negative years are shifted to round down: yp -1 gives era
    // -1 and yoe 399.
    const qint64 era = (yp >= 0 ? yp : yp - 399) / 400;
    const qint64 yoe = yp - era * 400; // 0 to 399
    const qint64 leapDays = era * 97 + yoe / 4 - yoe / 100;
    const qint64 days = (y - 1970) * 365 + leapDays - 477; // 477 leap days before 1970
    const qint64 weekday = (days + 4) % 7; // 1 January 1970 was a Thursday
    return int(weekday < 0 ? weekday + 7 : weekday);
}

// The table holds the days from the Monday of week 1 to 1 January. 1 January 2024, a Monday, gives
// (0 + 1 + 6) / 7 = 1.
int WeekNumber(qint64 year, int dayOfYear)
{
    static const int kCorrection[7] = {-1, 0, 1, 2, 3, -3, -2};
    int week = (kCorrection[NewYearWeekday(year)] + dayOfYear + 6) / 7;
    // Days before week 1 take the number of the previous year's last day. 1 January 2021, a
    // Friday, gives (-3 + 1 + 6) / 7 = 0, then for 2020 (2 + 366 + 6) / 7 = 53.
    if (week <= 0)
        week = (kCorrection[NewYearWeekday(year - 1)] + (IsLeapYear(year - 1) ? 366 : 365) + 6) / 7;
    return week;
}

bool LocalTime(qint64 time, std::tm& out)
{
    const std::time_t t = std::time_t(time);
    // Refuses a time that a narrower time_t would cut off.
    if (qint64(t) != time)
        return false;
    return localtime_r(&t, &out) != nullptr;
}
}

qint64 ScriptClockNow()
{
    if (Clock())
        return Clock()();
    return qint64(std::time(nullptr));
}

void SetScriptClock(std::function<qint64()> clock) { Clock() = std::move(clock); }

QString SubstituteWeekNumber(const QString& format, qint64 time)
{
    const QString u = QStringLiteral("%U");
    const QString w = QStringLiteral("%W");
    if (!format.contains(u) && !format.contains(w))
        return format;
    std::tm local {};
    if (!LocalTime(time, local))
        return format;
    const int week = WeekNumber(qint64(local.tm_year) + 1900, local.tm_yday + 1);
    const QString number = QStringLiteral("%1").arg(week, 2, 10, QLatin1Char('0'));
    QString out = format;
    out.replace(u, number);
    out.replace(w, number);
    return out;
}

QString FormatScriptTime(const QString& format, qint64 time)
{
    std::tm local {};
    if (!LocalTime(time, local))
        return QString();
    return CScriptLocale::FormatTime(format, local);
}
