#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// The clock of the macro language's DATE$ and TIME$, in seconds since
// 1 January 1970. Tests set a clock of their own; an empty one restores the
// system's.
qint64 ScriptClockNow();
void SetScriptClock(std::function<qint64()> clock);

// Every "%U" and "%W" of a date format replaced by the program's week number of
// the local time: weeks begin on Monday, week 1 holds the year's first Thursday,
// and the last days of December stay in their own year (week 52 or 53).
QString SubstituteWeekNumber(const QString& format, qint64 time);

// strftime of the local time with the user's names; empty when the time has no
// local date, the result is empty or it is longer than 127 characters.
QString FormatScriptTime(const QString& format, qint64 time);
