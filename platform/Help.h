#pragma once

#include <functional>

// The one road of every help request. A dialog's F1 and help buttons ask with
// their help context, the help index command asks for the index; the program
// installs the handlers that open its manual. Without them a request does
// nothing (tests install their own to watch the contexts).
void ShowHelp(int contextId);
void ShowHelpIndex();
void SetHelpHandler(std::function<void(int contextId)> handler);
void SetHelpIndexHandler(std::function<void()> handler);
// How many requests were made so far, handled or not: whoever offers a key F1
// to a control learns from it whether anything asked for help meanwhile.
unsigned HelpRequests();
