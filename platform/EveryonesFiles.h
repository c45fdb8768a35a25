#pragma once

#include <QStringList>

// What of a system folder every user of the machine may read, found from the
// permissions of its entries: a file that others may read, a folder that
// others may enter and list. The reader program's confinements show a folder
// such as /etc only so far: the secrets the system keeps there (password
// hashes, private keys, service passwords) are readable to their owner alone,
// and a reader that runs as root would otherwise read them as their owner.
struct EveryonesFiles {
    // Entries every user may read, as few as cover them: a folder whose whole
    // content every user may read stands for all of it. A link is never
    // listed: what it leads to is judged where it lies.
    QStringList readable;
    // The entries beneath that not every user may read; nothing beneath one
    // of these is listed.
    QStringList withheld;
};
// Whether every user of the machine may read the file: the others' read bit
// on it, and their search bit on each folder above where it really lies.
// False for a file that is not there.
bool EveryoneMayRead(const QString& path);

// Of a folder that does not exist, nothing; of one that every user may read
// whole, the folder itself. A folder named through a link is listed where it
// really lies.
EveryonesFiles FindEveryonesFiles(const QString& folder);
