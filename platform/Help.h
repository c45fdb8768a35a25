#pragma once

#include <functional>

// Help asked for by a dialog (F1) with its help context. The program installs
// the handler that opens its help; without one a request does nothing.
void ShowHelp(int contextId);
void SetHelpHandler(std::function<void(int contextId)> handler);
