#pragma once

#include <QStringList>

#include <optional>

#include <sys/types.h>

// The identity that the reader program takes in place of root's where root
// starts it: a user and a group of one number that no other process has
// while the reader runs, chosen anew for each run. Nobody's identity, which
// services share, would let any of them look into a program the reader starts
// (the PostScript interpreter, which the system lets every process of its
// own user look into: its open files, its working folder, its memory); one
// number of its own lets no one but root look, not even what an earlier
// reader left running. With no account, no group and no file but the run's
// folder, it opens, as nobody would, only what every user may open.
//
// The numbers are those that the systems' conventions leave to no one: past
// the ranges that containers are given (up to 1879048191) and those that
// useradd hands out in /etc/subuid and /etc/subgid (up to 600100000), short
// of the range kept for the files of foreign images (from 2147352576) and of
// 2^31, which programs that take the number for a signed one misread.
inline constexpr uid_t kFirstReaderId = 0x70000000;
inline constexpr uid_t kLastReaderId = 0x7EFFFFFF;
// Debian's nobody and nogroup, which a reader takes only where the user
// namespace the program runs in maps none of the readers' numbers (root of a
// container given 65536 of them): it shares that identity then, as before.
inline constexpr uid_t kNobodyId = 65534;

// The files of the subordinate ranges, which a container started by a user
// maps: a number in one of them belongs to that user's containers.
QStringList SubordinateIdFiles();

// Whether the number is one of the readers' own.
bool IsReaderId(uid_t id);

// Whether no account and no group of the system has the number.
bool NoAccountHasId(uid_t id);

// Whether a reader may take the number now: no account and no group has it,
// no range of the subordinate files holds it, and no running process has it
// as any of its user ids, group ids or supplementary groups.
bool ReaderIdFree(uid_t id, const QStringList& subordinateFiles = SubordinateIdFiles());

// A free number of the readers' for one run, at random among those that the
// user namespace maps as a user and as a group, and none that this program
// handed out and has not yet released; nobody's where the namespace maps
// none of them; nothing where no free one was found.
std::optional<uid_t> TakeReaderId();

// The number is free for this program again: its run ended.
void ReleaseReaderId(uid_t id);
