#pragma once

// The program's locale as the C library sees it. Qt hands the session's locale
// to the C library when the application object is made, and the C library's
// number conversions (strtod, printf and their kin) then read and write the
// session's decimal separator. Database drivers, file libraries and our own
// writers call them for values whose form is fixed by their format: a German
// session read a PostgreSQL real of 1.5 as 0. So everything but numbers
// follows the session, and numbers keep the C library's own form; what the
// operator sees and types is formatted by QLocale, which is not affected.
// Called right after the application object is made, before any thread
// starts: the C library's locale belongs to the whole process.
void SetProgramLocale();
