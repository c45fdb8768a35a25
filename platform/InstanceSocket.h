#pragma once

#include <QString>
#include <QStringList>

// Where a program's one instance listens, and the lock of its claim beside
// it: in this user's runtime folder, never in the temporary folder, so that
// starts from environments that name other temporary folders (TMPDIR) meet
// at one socket.
//
// The folder is XDG_RUNTIME_DIR when that is a folder of this user's that no
// one else may enter; else "/tmp/quorvane-<uid>", made so and checked to be
// so; else, when another user made that one first, ".cache/Brennicor/
// quorvane-<uid>" in this user's home folder as the user database names it,
// made and checked the same way. Every start of one user takes the first of
// these that is the user's own, so that two starts meet in one folder.
// refused gets the folders tried and refused, XDG_RUNTIME_DIR's included
// when it is set. Empty when none can be had: no start then listens anywhere
// another user could reach or name.
QString InstanceSocketFolder(QStringList* refused = nullptr);
// A plain socket name in that folder; an absolute path as it is. Empty when
// there is no folder.
QString InstanceSocketPath(const QString& name);
// The designer's socket: named after its profile folder, the same for every
// start that shares that folder.
QString DesignerInstanceSocket();
// Tests put the shared folder ("/tmp") and the home folder elsewhere; an
// empty one is the system's again.
void SetInstanceFolderBases(const QString& shared, const QString& home);
