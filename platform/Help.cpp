/*
 * Passes help requests to replaceable handlers, which live with the request count in
 * function-local statics, made at first use.
 */
#include "platform/Help.h"

namespace
{
std::function<void(int)>& HelpHandler()
{
    static std::function<void(int)> handler;
    return handler;
}

std::function<void()>& IndexHandler()
{
    static std::function<void()> handler;
    return handler;
}

unsigned& RequestCount()
{
    static unsigned count = 0;
    return count;
}
}

void ShowHelp(int contextId)
{
    // Counted before the handler runs, so the count has already risen when it calls HelpRequests.
    ++RequestCount();
    if (HelpHandler())
        HelpHandler()(contextId);
}

void ShowHelpIndex()
{
    ++RequestCount();
    if (IndexHandler())
        IndexHandler()();
}

void SetHelpHandler(std::function<void(int contextId)> handler)
{
    // An empty function removes the handler.
    HelpHandler() = std::move(handler);
}

void SetHelpIndexHandler(std::function<void()> handler)
{
    IndexHandler() = std::move(handler);
}

unsigned HelpRequests()
{
    return RequestCount();
}
