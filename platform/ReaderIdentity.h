#pragma once

#include <QString>
#include <QStringList>

#include <memory>

#include <sys/types.h>

// The identity that the reader program takes in place of root's where root
// starts it: a user and a group of one number that no other run of a reader
// holds while it runs, taken for each run. Nobody's identity, which services
// share, would let any of them look into a program the reader starts (the
// PostScript interpreter, which the system lets every process of its own
// user look into: its open files, its working folder, its memory); one number
// of its own lets no one but root look, not even what an earlier reader left
// running. With no account, no group and no file but the run's folder, it
// opens, as nobody would, only what every user may open.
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

// The folder of the claims on the readers' numbers, root's alone: one file
// for each number a run holds, whichever program runs it.
QString ReaderClaimsFolder();

// Whether the number is one of the readers' own.
bool IsReaderId(uid_t id);

// Whether no account and no group of the system has the number.
bool NoAccountHasId(uid_t id);

// Whether a line of a subordinate file ("owner:first:count") gives a range
// that holds the number, as the system's tools read such a line: its first
// three fields separated by ':' (what follows a third ':' is not the range's),
// each number as strtoul reads it with base 0 (decimal, 0x for hexadecimal, a
// leading 0 for octal, white space and a sign before it). Where the tools
// would refuse the line (a number followed by more), the range is still
// taken as given, so that a number in doubt counts as taken.
bool SubordinateLineHolds(const QByteArray& line, uid_t id);

// Whether a reader may take the number now: no account and no group has it,
// no range of the subordinate files holds it, and no run of a reader holds a
// claim on it in the folder (the claims the programs of readers took, and
// those that the processes of an earlier run still hold).
bool ReaderIdFree(uid_t id, const QStringList& subordinateFiles = SubordinateIdFiles(),
    const QString& claims = ReaderClaimsFolder());

class CReaderIdClaim;

// A free number of the readers' for one run, at random among those that the
// user namespace maps as a user and as a group, claimed in the claims folder;
// nobody's where the namespace maps none of them. None where no free one was
// found, whyNot then saying why, as the operator's message gives it.
std::unique_ptr<CReaderIdClaim> TakeReaderId(QString* whyNot = nullptr,
    const QStringList& subordinateFiles = SubordinateIdFiles(), const QString& claims = ReaderClaimsFolder());

// A number taken for one run of a reader, and held until the object goes:
// the program's claim in the claims folder, which no other program can take
// meanwhile, whenever it tries, and the run's hold beside it, a descriptor
// that the run's processes inherit. A number whose program ended is taken
// again only when no process of its run lives any more (a program that a
// reader started and left running holds it still). Nobody's identity, where
// the user namespace maps none of the readers' numbers, is claimed by no one.
class CReaderIdClaim
{
public:
    ~CReaderIdClaim();
    CReaderIdClaim(const CReaderIdClaim&) = delete;
    CReaderIdClaim& operator=(const CReaderIdClaim&) = delete;
    uid_t Id() const { return m_id; }
    // The descriptor of the run's hold (close-on-exec), for the run's first
    // process to inherit; -1 for none.
    int HoldDescriptor() const { return m_hold; }
    // The run's processes hold it now: this program lets go of its own.
    void LetGoOfHold();
    // The hold alone keeps the number from here on (a reader that claimed
    // its own): the claim and the claims folder are let go, so that no
    // descriptor of root's folder is left open for writing. The claim's file
    // then stays when the run ends, and the next program's first claim
    // removes it.
    void KeepHoldAlone();

private:
    friend std::unique_ptr<CReaderIdClaim> TakeReaderId(
        QString* whyNot, const QStringList& subordinateFiles, const QString& claims);
    CReaderIdClaim(uid_t id, int folder, int claim, int hold);
    uid_t m_id;
    int m_folder;
    int m_claim;
    int m_hold;
};
