#pragma once

#include <QString>

#include <functional>

// The named load and save steps of start-up and exit. Each step has the call
// of its subsystem as its default; a subsystem whose call is not in the
// program yet has no default, and its step succeeds doing nothing until the
// call is wired here. Tests replace steps and watch the order through the
// same names.
using StartupStep = std::function<bool()>;

// Runs the step: the replacement when one is set, else the default; true
// when there is neither.
bool RunStartupStep(const QString& name, const StartupStep& defaultStep = {});
// Replaces the step (an empty function removes the replacement).
void SetStartupStep(const QString& name, StartupStep step);
void ClearStartupSteps();
// Called with the name of each step before it runs.
void SetStartupObserver(std::function<void(const QString&)> observer);
