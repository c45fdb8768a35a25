#pragma once

#include <QtGlobal>

// What one run of a macro script may spend before it is stopped, so that a
// script that never reaches its RETURN, or grows its strings without end, cannot
// hold the program. Steps are executed statements and evaluated tokens;
// characters are those that string operations read or write.
struct CScriptRunLimits {
    qint64 steps = 50'000'000;
    qint64 characters = 200'000'000;
    qsizetype stringLength = 1'000'000; // no string a run builds is longer

    // Left to spend in the current run; stopped once either runs out.
    qint64 stepsLeft = 0;
    qint64 charactersLeft = 0;
    bool stopped = false;

    void Start()
    {
        stepsLeft = steps;
        charactersLeft = characters;
        stopped = false;
    }
    bool SpendSteps(qint64 n)
    {
        stepsLeft -= n;
        if (stepsLeft < 0)
            stopped = true;
        return !stopped;
    }
    bool SpendCharacters(qint64 n)
    {
        charactersLeft -= n;
        if (charactersLeft < 0)
            stopped = true;
        return !stopped;
    }
    // False, and the run stopped, for a string longer than a run may build.
    bool CheckLength(qint64 length)
    {
        if (length > stringLength)
            stopped = true;
        return !stopped;
    }
};
