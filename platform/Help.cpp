#include "platform/Help.h"

namespace
{
std::function<void(int)>& Handler()
{
    static std::function<void(int)> handler;
    return handler;
}
}

void ShowHelp(int contextId)
{
    if (Handler())
        Handler()(contextId);
}

void SetHelpHandler(std::function<void(int contextId)> handler) { Handler() = std::move(handler); }
