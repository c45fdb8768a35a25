#pragma once

#include <QString>

// Dates of the date-and-time variable and of the script language's DATE$ and
// TIME$: C library formatting of local time under the user's LC_TIME.

// The week of the local date of the time, weeks beginning on Monday: week 1
// holds the year's first Thursday, days before it belong to the previous
// year's last week, and 29 to 31 December stay in their own year (53, 52 ...).
// 0 when the time has no local date.
int GetWeekNumber(qint64 time);

// The format with every "%U" and then every "%W" replaced by the week of the
// time as two digits; the format as it is when it holds neither (or the time
// has no local date).
QString ReplaceWeekNumbers(const QString& format, qint64 time);

// The format applied by strftime to the local date and time of the time, in
// a buffer of 128 bytes: empty when the result does not fit (more than 127
// bytes), is empty, or the time has no local date. "%U" and "%W" keep the C
// library's meaning here.
QString FormatLocalTime(const QString& format, qint64 time);
