#include "platform/Clock.h"

#include <ctime>

namespace {
std::function<qint64()>& Source()
{
    static std::function<qint64()> source;
    return source;
}
}

qint64 CurrentTime()
{
    if (const auto& source = Source())
        return source();
    return qint64(std::time(nullptr));
}

void SetClockSource(std::function<qint64()> source) { Source() = std::move(source); }
