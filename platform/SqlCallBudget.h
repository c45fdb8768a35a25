#pragma once

#include <QtGlobal>

// What one call of the program's own SQL functions (Like, replace(), the
// trims) may spend beside its arguments: memory of its own, asked for before
// it is taken and held until the call returns, and time, asked about at its
// start and every kSqlCallLookSteps steps of its work. A bounded read answers
// with its clock and with SQLite's heap limit, which sees none of the
// program's own allocations; this default gives a call all it asks for.
class CSqlCallBudget
{
public:
    virtual ~CSqlCallBudget() = default;
    // Whether the call may take that many bytes more of its own.
    virtual bool Take(qint64 bytes)
    {
        Q_UNUSED(bytes);
        return true;
    }
    // Whether the call may go on.
    virtual bool GoOn() { return true; }
};

constexpr qint64 kSqlCallLookSteps = qint64(1) << 16;
