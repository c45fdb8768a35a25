#include "app/core/StartupSteps.h"

#include <map>

namespace
{
std::map<QString, StartupStep>& Replacements()
{
    static std::map<QString, StartupStep> steps;
    return steps;
}
std::function<void(const QString&)>& Observer()
{
    static std::function<void(const QString&)> observer;
    return observer;
}
}

bool RunStartupStep(const QString& name, const StartupStep& defaultStep)
{
    if (Observer())
        Observer()(name);
    const auto it = Replacements().find(name);
    if (it != Replacements().end())
        return it->second();
    return defaultStep ? defaultStep() : true;
}

void SetStartupStep(const QString& name, StartupStep step)
{
    if (step)
        Replacements()[name] = std::move(step);
    else
        Replacements().erase(name);
}

void ClearStartupSteps()
{
    Replacements().clear();
}

void SetStartupObserver(std::function<void(const QString&)> observer)
{
    Observer() = std::move(observer);
}
