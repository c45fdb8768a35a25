#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

// A home of the test program's own, in one temporary folder that goes with
// it: the user's folders (HOME and the XDG folders), the temporary folder
// (TMPDIR), the runtime folder and the ODBC driver manager's files (the
// user's data sources, and the system's drivers with their logs off). The
// environment names them from the start, for the test program and every
// program it starts; Qt's settings of the user scope (the file dialogs'
// history) stay there whatever a test later does to HOME. The program holds a
// lock on the folder's "lock" while it runs: a folder whose lock nobody holds
// was left by a test program that was killed, and the next one removes it.
class PrivateHome
{
public:
    PrivateHome();
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    // Empty when the folder could not be made; Error() then says why.
    const QString& Path() const { return m_path; }
    const QString& Error() const { return m_error; }

    // What this process wrote where tests once wrote past their home: the
    // files of the user's real home that appeared since the start (the ODBC
    // driver manager's data sources, the file dialogs' history), and
    // psqlODBC's logs of this process in /tmp, which it writes there whatever
    // TMPDIR says.
    QStringList Leaks() const;
    // Removes the folder with all it holds; false when some of it stays.
    bool Remove();

private:
    QString m_path;
    QString m_error;
    int m_lock = -1;
    QDateTime m_started;
    // The files of the user's real home that were not there at the start.
    QStringList m_absent;
};

// Gives the owner back the right to list and empty every folder under the
// path (links are not followed), so that a tree a test made read-only can be
// removed.
void MakeRemovable(const QString& path);

// The main of a test or benchmark program: run, with the profile and data
// folders of the program under test in a private home; fails when the home
// cannot be made, or when the run wrote past it. what names the programs in
// those messages ("tests", "benchmarks"). It fails as well when the home
// cannot be removed at the end.
int RunInPrivateHome(const char* what, const std::function<int()>& run);

// Removes the homes in base that this user's test programs left when they
// were killed (a timeout, an interrupted run): those whose lock nobody holds.
// A home without its lock is still being made, and stays.
void RemoveKilledTestHomes(const QString& base);
