#pragma once

#include <QtGlobal>

#include <functional>

// "Now" for everything that prints or shows the current date and time: whole
// seconds since 1 January 1970 UTC, from the system clock unless a source is set.
qint64 CurrentTime();
// Replaces the system clock (tests fix "now" through it); an empty function
// goes back to the system clock.
void SetClockSource(std::function<qint64()> source);
