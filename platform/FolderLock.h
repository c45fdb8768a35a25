#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>

// A folder that a running program keeps for itself holds a lock file that
// the program keeps locked while it runs: a folder whose lock nobody holds
// was left by a program that was killed, and the next program removes it.
namespace FolderLock
{
// The lock file name in the folder, locked before it takes that name, so
// that no other program ever finds it free: its open descriptor, which the
// caller keeps open as long as the folder is in use; -1 where it cannot be.
int Take(const QString& folder, const char* name);

// How long a folder without its lock file stays: until then it counts as
// being made.
inline constexpr qint64 kUnmadeAgeSeconds = 10 * 60;

// Removes the folders in base whose names start with prefix, that this
// user owns and whose lock file (of that name) nobody holds. A folder
// without its lock file is still being made and stays, unless it has not
// changed for kUnmadeAgeSeconds: its maker was killed before it took its
// lock. beforeRemoval, where given, is called with a folder's path before it
// is removed.
void RemoveLeft(const QString& base, const QString& prefix, const char* name,
    const std::function<void(const QString&)>& beforeRemoval = {});
}
