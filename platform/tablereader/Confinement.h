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
//
// Started as root, the reader first gives root up for the run's identity
// (platform/ReaderIdentity.h: a user and a group of one number that no
// account and no other group has and no other run holds, and that owns no file but
// the run's folder; no supplementary group): every file it or a program it
// starts opens afterwards, in whatever folder, is then opened only where
// every user may open it (the others' read bit on it, their search bit on
// each folder above it), at the moment it is opened and however it is named.
// Root's own files, and those of a group, stay out of reach in every
// confinement and in none; and no process but root's may look into the
// reader or a program it starts, nor open what they write.
struct ReaderConfinement {
    bool fileSystem = false; // reads only the system, the program and the file; writes only the temporary folder
    bool network = false; // no socket can be made
    // Runs as the run's identity or never was root. A reader still root must
    // read nothing.
    bool withoutRoot = false;
    // The name the reader reads its file by: a link in its temporary folder
    // (which the program made the run's identity's for a reader that gives
    // root up) to the file as the program opened it for the reader, or as it
    // was opened here, before anything was given up (without root the reader
    // could not pass the folders above it), with
    // the file's own name; as root, for a regular file that not every user
    // may read, to a copy of it in this process's memory instead, which no
    // other process can open and which goes with the process. The name given
    // when the file does not open, or is refused.
    QString file;
    // Why the file is not read, as the reader's error says it: it cannot be
    // opened; root's reader takes no copy of a file larger than its format's
    // readers read, nor of one that is no picture of the format asked for by
    // its own mark or header. Empty: the file is read by that name.
    QString refused;
};
// format: the reader program's first argument (its readers' format, such as
// "dbase" or "picture:TGA"); opened: the descriptor of the file as the program
// opened it for the reader, which the reader reads instead of opening the
// file itself (and which the programs it starts do not inherit); -1 for none.
// beside: the descriptor of a second file the program opened for it (a dBASE
// table's memo file), kept as opened is and read only through it; -1 for none.
ReaderConfinement ConfineReader(
    const QString& temporaryFolder, const QString& file, const QString& format, int opened = -1, int beside = -1);
