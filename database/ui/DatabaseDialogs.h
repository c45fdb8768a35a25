#pragma once

// Puts the database message dialogs of the program's window in place of the
// headless message boxes: the error dialog, the text-driver warning, the
// provider warning and the password prompt of a connection string.
void InstallDatabaseDialogs();
