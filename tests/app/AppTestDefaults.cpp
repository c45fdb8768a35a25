#include "app/ui/WelcomeDialog.h"

// A plain start shows the welcome page; in these tests the operator closes it
// at once with the blank label, unless a test answers otherwise (and then
// puts this answer back).
namespace
{
const bool kWelcomeAnswered = [] {
    CWelcomeDialog::SetRunner([](CWelcomeDialog&) { return int(CWelcomeDialog::kBlankLabel); });
    return true;
}();
}
