#pragma once

#include <QByteArray>
#include <QString>

#include <sys/stat.h>

// Where a name of a file the program keeps leads, with the links on its way
// followed only where the user may trust them. A folder that operators share
// (the data folder) may be written by others, who could put a link there to
// a file of the user's own: the program would read that file as its store,
// copy it where they read it, and write over it. The kernel's own guard
// against such links holds only in sticky folders, and only for opens that
// follow the name themselves.
//
// The folder the walk starts from is taken as it was named; every part of the
// name below it is looked at without following it (O_PATH | O_NOFOLLOW), and
// a link there is followed only when the user may trust it (TrustsLink): its
// target is walked the same way, from the link's folder or from the root.
// What the name holds in the end is kept as a descriptor of its own that
// opens nothing (O_PATH), so that it can be checked before anything opens it.
class CNameWalk
{
public:
    CNameWalk() = default;
    ~CNameWalk();
    CNameWalk(const CNameWalk&) = delete;
    CNameWalk& operator=(const CNameWalk&) = delete;

    // Walks below from the folder root (opened as named; empty: the current
    // folder); an empty below names the folder itself. False with the system's error number where the way breaks: a
    // folder on the way missing or no folder, or a link the user may not trust
    // before the last part (ELOOP). A last part that is missing, or that is a
    // link not followed, is no failure: Exists() and IsRefusedLink() tell.
    bool Walk(const QByteArray& root, const QByteArray& below);
    // The same for a path: its folder as named, its last part walked; a path
    // below the kept folder (SetKeptFolderSource) is walked from that folder.
    bool WalkPath(const QString& path);

    int Error() const { return m_error; }
    // The folder that holds the last name (O_PATH, a folder).
    int Folder() const { return m_folder; }
    const QByteArray& Name() const { return m_name; }
    // Whether the last name holds anything, and what (its own status, never
    // what a link leads to).
    bool Exists() const { return m_object >= 0; }
    int Object() const { return m_object; }
    const struct stat& Status() const { return m_status; }
    // The last name is a link that is not followed: it is what the name
    // holds, and a write replaces it.
    bool IsRefusedLink() const { return m_refusedLink; }
    // The folder's path as the kernel knows it now, with no link in it:
    // the name it holds under it names what was walked to, unless the folders
    // change meanwhile.
    QByteArray FolderPath() const;

    // Whether a link whose status is link, in a folder whose status is folder,
    // may be followed on the user's behalf: a link the user or root made, or
    // one that its maker made in a folder that only they may write (the
    // kernel follows a link in a shared sticky folder on the same terms).
    static bool TrustsLink(const struct stat& link, const struct stat& folder);

private:
    void Reset();
    bool Fail(int code);

    int m_folder = -1;
    int m_object = -1;
    int m_error = 0;
    bool m_refusedLink = false;
    QByteArray m_name;
    struct stat m_status {};
};

// The folder of the files the program keeps (its data folder), which
// operators may share with others: every name below it is walked from it,
// whoever opens it (CCheckedFile, CAtomicFile), so that no link there that
// the user may not trust is followed. The program names it once at start.
void SetKeptFolderSource(QString (*source)());
// Whether path lies below the kept folder: the folder as named and the rest
// of the path below it.
bool IsKeptPath(const QString& path, QByteArray* root = nullptr, QByteArray* below = nullptr);
