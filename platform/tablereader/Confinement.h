#pragma once

#include <QString>

// What the reader program confines itself to before it opens its file, as far
// as the kernel it runs on allows: of the file system only the system's own
// folders (programs, libraries, their data, and of their settings what every
// user may read), the program's and the file itself readable, and only its
// own temporary folder (and the null device) writable; no socket of any kind,
// and no signal to or abstract socket of a process outside. The program
// around it may confine it further (namespaces); this holds without that too.
// Each part that the kernel lacks is left out and the rest still holds. The
// limits pass to every program it starts (the PostScript interpreter).
struct ReaderConfinement {
    bool fileSystem = false; // reads only the system, the program and the file; writes only the temporary folder
    bool network = false; // no socket can be made
};
ReaderConfinement ConfineReader(const QString& temporaryFolder, const QString& file);
