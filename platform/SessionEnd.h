#pragma once

// The end of the operator's session (SIGTERM, SIGHUP or SIGINT) ends the
// program wherever it is: in start-up, in a modal dialog, in a wait. The
// signal leaves every event loop that runs and keeps new ones from starting,
// so that the program unwinds to its own end and writes back what its exit
// writes, and ends with the status its exit gives. A program held where no
// event loop runs ends without that, a few seconds after the signal, with
// the status a shell gives a program that the signal ended (128 and its
// number).
namespace SessionEnd
{
// Catches the signals; once, after the application object is made. False
// when they could not be caught (the signals then end the program at once).
bool Install();
// True from the moment a signal came.
bool Requested();
}
