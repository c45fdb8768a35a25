#include "variables/WeekNumber.h"

#include <ctime>

namespace {

bool ToLocal(qint64 time, std::tm& local)
{
    const std::time_t t = std::time_t(time);
    if (qint64(t) != time)
        return false;
    return localtime_r(&t, &local) != nullptr;
}

bool IsLeap(long long year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The weekday (0 Sunday to 6 Saturday) of 1 January of the year, by the
// calendar alone: the same as the weekday of its noon in any time zone.
int WeekdayOfNewYear(long long year)
{
    const long long y = year - 1;
    const long long days = y * 365 + y / 4 - y / 100 + y / 400; // days from 1 January of year 1, a Monday
    return int(((days + 1) % 7 + 7) % 7);
}

int Week(long long year, int dayOfYear)
{
    static const int kCorrection[7] = {-1, 0, 1, 2, 3, -3, -2};
    return (kCorrection[WeekdayOfNewYear(year)] + dayOfYear + 6) / 7;
}

} // namespace

int GetWeekNumber(qint64 time)
{
    std::tm local{};
    if (!ToLocal(time, local))
        return 0;
    const long long year = 1900LL + local.tm_year;
    const int week = Week(year, local.tm_yday + 1);
    if (week >= 1)
        return week;
    return Week(year - 1, IsLeap(year - 1) ? 366 : 365);
}

QString ReplaceWeekNumbers(const QString& format, qint64 time)
{
    if (!format.contains(QLatin1String("%U")) && !format.contains(QLatin1String("%W")))
        return format;
    const int week = GetWeekNumber(time);
    if (week == 0)
        return format;
    const QString text = QString::asprintf("%02d", week);
    QString out = format;
    out.replace(QLatin1String("%U"), text);
    out.replace(QLatin1String("%W"), text);
    return out;
}

QString FormatLocalTime(const QString& format, qint64 time)
{
    std::tm local{};
    if (!ToLocal(time, local))
        return QString();
    const QByteArray pattern = format.toLocal8Bit();
    char buffer[128];
    const size_t length = std::strftime(buffer, sizeof buffer, pattern.constData(), &local);
    return length == 0 ? QString() : QString::fromLocal8Bit(buffer, qsizetype(length));
}
