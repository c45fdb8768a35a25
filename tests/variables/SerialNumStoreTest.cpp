/*
 * Checks the store of named serial counters: its file format, its limits, its handling of damaged
 * or unwritable files, and its use by several programs at once. Separate CSerialNumStore objects
 * on one file stand for separate programs, and Save and UpdateCounter bring in what the file holds
 * by then. The printing tests work one level up, where a CIncNumber reserves blocks of numbers
 * from a counter through BeginPrint, PrepareLabel, AdvanceLabel and EndPrint, in that order. The
 * global store, the label state and the file are shared, so the fixture resets them around each
 * test.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>

#include "app/core/Quorvane.h"
#include "platform/Archive.h"
#include "platform/LocalPath.h"
#include "tests/common/TestSupport.h"
#include "tests/variables/Probes.h"
#include "variables/IncNumber.h"
#include "variables/SerialNumStore.h"

namespace {

class SerialNumStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The printing tests put variables and a probe element into global lists, so these are
        // reset on both sides of a test as the store is.
        ResetLabelState();
        Clean();
        QDir().mkpath(QFileInfo(Path()).absolutePath());
    }
    void TearDown() override
    {
        ResetLabelState();
        Clean();
    }
    static void Clean()
    {
        g_SerialNumStore.RemoveAll();
        // Two of the tests put a folder at the store's path, and QFile::remove deletes files only.
        QDir(Path()).removeRecursively();
        for (const char* suffix : {"", ".bak", ".lock"})
            QFile::remove(Path() + QLatin1String(suffix));
    }
    static QString Path() { return CSerialNumStore::GetFilePath(); }
    static void WriteBytes(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Lookup gives null for an unknown name; the substitute text keeps an absent counter apart
    // from one with an empty value.
    static QString ValueIn(const CSerialNumStore& store, const QString& name)
    {
        const tagSERIALNUM* c = store.Lookup(name);
        return c ? c->value : QStringLiteral("<none>");
    }
};

// The current form: format word 602, the count, then name, value and id of each.
const QByteArray kTwoCounters = QByteArray::fromHex("5a02" "02000000" "0141" "023431" "33000000"
                                                    "0162" "0137" "34000000");

} // namespace

TEST_F(SerialNumStoreTest, SavedFileHasTheCurrentFormByteForByte)
{
    ASSERT_TRUE(g_SerialNumStore.SetValue(QStringLiteral("b"), QStringLiteral("7")));
    ASSERT_TRUE(g_SerialNumStore.SetValue(QStringLiteral("A"), QStringLiteral("40")));
    // b was added first and would hold the first id, 51. Setting both ids by hand fixes the id
    // bytes expected in the file, 33 and 34 in hex.
    g_SerialNumStore.Lookup(QStringLiteral("b"))->id = 52;
    g_SerialNumStore.Lookup(QStringLiteral("A"))->id = 51;
    // Changing the value of an existing counter must leave its id alone: A is still written with
    // 51.
    ASSERT_TRUE(g_SerialNumStore.SetValue(QStringLiteral("A"), QStringLiteral("41")));
    MessageRecorder messages;
    ASSERT_TRUE(g_SerialNumStore.Save());
    EXPECT_EQ(Hex(ReadFileBytes(Path())), Hex(kTwoCounters));
    EXPECT_TRUE(messages.Empty());

    CSerialNumStore read;
    ASSERT_TRUE(read.Load());
    EXPECT_EQ(read.GetNames(), (QStringList{QStringLiteral("A"), QStringLiteral("b")}));
    EXPECT_EQ(read.Lookup(QStringLiteral("A"))->id, 51);
    EXPECT_EQ(ValueIn(read, QStringLiteral("b")), QStringLiteral("7"));
}

TEST_F(SerialNumStoreTest, EarlierFormTakesFreeIdsInReadingOrderAndIsSavedInTheCurrentForm)
{
    // A count word, then pairs of name and value without ids.
    WriteBytes(Path(), QByteArray::fromHex("0300" "017a" "0131" "0179" "0132" "0178" "0133"));
    // The file lists z, y, x, so reading order and name order are opposites. z takes the first
    // free id, 51, while the saved file begins with x and its id 53, 35 in hex.
    ASSERT_TRUE(g_SerialNumStore.Load());
    EXPECT_EQ(g_SerialNumStore.Lookup(QStringLiteral("z"))->id, 51);
    EXPECT_EQ(g_SerialNumStore.Lookup(QStringLiteral("y"))->id, 52);
    EXPECT_EQ(g_SerialNumStore.Lookup(QStringLiteral("x"))->id, 53);
    ASSERT_TRUE(g_SerialNumStore.Save());
    EXPECT_EQ(Hex(ReadFileBytes(Path())),
              Hex(QByteArray::fromHex("5a02" "03000000" "0178" "0133" "35000000" "0179" "0132" "34000000"
                                      "017a" "0131" "33000000")));

    // The long count form of the earlier files.
    WriteBytes(Path(), QByteArray::fromHex("ffff" "01000000" "0161" "0139"));
    // ffff in the count word means that a four-byte count follows, here 1.
    CSerialNumStore longCount;
    ASSERT_TRUE(longCount.Load());
    EXPECT_EQ(ValueIn(longCount, QStringLiteral("a")), QStringLiteral("9"));
}

TEST_F(SerialNumStoreTest, IdsNamesAndTheLimitOfCounters)
{
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(g_SerialNumStore.SetValue(QStringLiteral("C%1").arg(i), QStringLiteral("1")));
    EXPECT_EQ(g_SerialNumStore.Lookup(QStringLiteral("C9"))->id, 60);
    ASSERT_TRUE(g_SerialNumStore.SetValue(QStringLiteral("C10"), QStringLiteral("1")));
    ASSERT_TRUE(g_SerialNumStore.SetValue(QStringLiteral("C11"), QStringLiteral("1")));
    // C0 to C9 have used up 51 to 60. After that new counters get 61, so C10 and C11 share it and
    // an id is no unique key.
    EXPECT_EQ(g_SerialNumStore.Lookup(QStringLiteral("C10"))->id, 61);
    EXPECT_EQ(g_SerialNumStore.Lookup(QStringLiteral("C11"))->id, 61);
    // A freed id is taken again.
    ASSERT_TRUE(g_SerialNumStore.Remove(QStringLiteral("C3")));
    EXPECT_FALSE(g_SerialNumStore.Remove(QStringLiteral("C3")));
    // C3 was the fourth counter added, so its id was 51 + 3 = 54, now the lowest one free.
    EXPECT_EQ(g_SerialNumStore.GetFreeId(), 54);

    ASSERT_TRUE(g_SerialNumStore.SetValue(QStringLiteral("ABC"), QStringLiteral("1")));
    ASSERT_TRUE(g_SerialNumStore.SetValue(QStringLiteral("abc"), QStringLiteral("2")));
    EXPECT_EQ(ValueIn(g_SerialNumStore, QStringLiteral("ABC")), QStringLiteral("1"));
    EXPECT_EQ(ValueIn(g_SerialNumStore, QStringLiteral("abc")), QStringLiteral("2"));
    EXPECT_EQ(g_SerialNumStore.Lookup(QStringLiteral("Abc")), nullptr);

    // The count is part of the name, so each pass adds a new counter and the loop ends. A repeated
    // name would only change a value and leave the count where it was.
    while (g_SerialNumStore.GetCount() < CSerialNumStore::kMaxCounters)
        ASSERT_TRUE(g_SerialNumStore.SetValue(QStringLiteral("N%1").arg(g_SerialNumStore.GetCount()), QStringLiteral("1")));
    EXPECT_FALSE(g_SerialNumStore.SetValue(QStringLiteral("one more"), QStringLiteral("1")));
    EXPECT_TRUE(g_SerialNumStore.SetValue(QStringLiteral("ABC"), QStringLiteral("5"))) << "an existing one still changes";
    EXPECT_EQ(g_SerialNumStore.GetCount(), 999);
}

TEST_F(SerialNumStoreTest, MergeKeepsExistingValuesAndLoadReadsAnotherFolder)
{
    QTemporaryDir folder;
    // The other folder's file holds A with 99 and C with 5, under ids 58 and 59. A is also in the
    // global store, so the merge meets one clash and one new name.
    WriteBytes(QDir(folder.path()).filePath(QStringLiteral("Quorvane.sns")),
               QByteArray::fromHex("5a02" "02000000" "0141" "023939" "3a000000" "0143" "0135" "3b000000"));
    CSerialNumStore imported;
    ASSERT_TRUE(imported.Load(folder.path()));
    ASSERT_TRUE(g_SerialNumStore.SetValue(QStringLiteral("A"), QStringLiteral("41")));
    g_SerialNumStore.Merge(imported);
    EXPECT_EQ(ValueIn(g_SerialNumStore, QStringLiteral("A")), QStringLiteral("41"));
    EXPECT_EQ(ValueIn(g_SerialNumStore, QStringLiteral("C")), QStringLiteral("5"));
    // C keeps the id from its own file, although 52 is free here.
    EXPECT_EQ(g_SerialNumStore.Lookup(QStringLiteral("C"))->id, 59);
    EXPECT_FALSE(QFile::exists(Path())) << "loading from a folder does not touch the data folder";
}

TEST_F(SerialNumStoreTest, AnEmptyStoreLeavesNoFile)
{
    WriteBytes(Path(), kTwoCounters);
    ASSERT_TRUE(g_SerialNumStore.Load());
    // The store begins with a file on disk, so the save has to delete it and not merely refrain
    // from making one.
    ASSERT_TRUE(g_SerialNumStore.Remove(QStringLiteral("A")));
    ASSERT_TRUE(g_SerialNumStore.Remove(QStringLiteral("b")));
    ASSERT_TRUE(g_SerialNumStore.Save());
    EXPECT_FALSE(QFile::exists(Path()));
    CSerialNumStore empty;
    ASSERT_TRUE(empty.Save());
    EXPECT_FALSE(QFile::exists(Path()));
}

TEST_F(SerialNumStoreTest, ADamagedFileIsReportedAndKeptBeforeItIsWrittenOver)
{
    // Of 23 bytes 20 remain: b has its name and value but only one byte of its four-byte id. It is
    // dropped as a whole, and A is kept.
    const QByteArray damaged = kTwoCounters.left(kTwoCounters.size() - 3);
    WriteBytes(Path(), damaged);
    MessageRecorder messages;
    EXPECT_FALSE(g_SerialNumStore.Load());
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_TRUE(messages.Messages()[0].text.contains(QDir::toNativeSeparators(Path()) + QStringLiteral(".bak")));
    EXPECT_EQ(g_SerialNumStore.GetNames(), QStringList{QStringLiteral("A")});
    EXPECT_FALSE(QFile::exists(Path() + QStringLiteral(".bak"))) << "nothing is written on reading";

    // This save replaces the file with A alone, so the damaged bytes must be copied first or the
    // rest of b is lost.
    ASSERT_TRUE(g_SerialNumStore.Save());
    EXPECT_EQ(ReadFileBytes(Path() + QStringLiteral(".bak")), damaged);
    EXPECT_EQ(Hex(ReadFileBytes(Path())), Hex(QByteArray::fromHex("5a02" "01000000" "0141" "023431" "33000000")));

    // A file cut inside its first word, or holding nothing, is damaged too.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("\x5a", 1)}) {
        WriteBytes(Path(), bytes);
        CSerialNumStore store;
        EXPECT_FALSE(store.Load());
    }
}

// The backup of a damaged store is no more readable than the store: it is
// made so, whatever the umask would let a new file be, and an older backup
// that others could read is replaced.
TEST_F(SerialNumStoreTest, ADamagedFilesBackupIsNoMoreReadableThanTheFile)
{
    const QByteArray damaged = kTwoCounters.left(kTwoCounters.size() - 3);
    const QString backup = Path() + QStringLiteral(".bak");
    for (const bool olderBackup : { false, true }) {
        SCOPED_TRACE(olderBackup);
        Clean();
        WriteBytes(Path(), damaged);
        // 0640 differs both from the 0666 a new file gets under a zero umask and from the older
        // backup's 0666, so only the store file's own mode can pass.
        ASSERT_EQ(::chmod(QFile::encodeName(Path()).constData(), 0640), 0);
        if (olderBackup) {
            WriteBytes(backup, "older");
            ASSERT_EQ(::chmod(QFile::encodeName(backup).constData(), 0666), 0);
        }
        const mode_t umask = ::umask(0);
        MessageRecorder messages;
        EXPECT_FALSE(g_SerialNumStore.Load());
        // The result is held back until the umask is restored. The umask belongs to the whole
        // process, and a failed ASSERT here would leave it at zero for later tests.
        const bool saved = g_SerialNumStore.Save();
        ::umask(umask);
        ASSERT_TRUE(saved);
        struct stat st {};
        // lstat does not follow links, so a symbolic link in the backup's place would fail the
        // regular-file check.
        ASSERT_EQ(::lstat(QFile::encodeName(backup).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, mode_t(0640));
        EXPECT_EQ(ReadFileBytes(backup), damaged);
        g_SerialNumStore.RemoveAll();
    }
}

TEST_F(SerialNumStoreTest, AFailedSaveIsReportedAndTheFileStaysAsItWas)
{
    // A folder in the file's place cannot be replaced by a file.
    ASSERT_TRUE(QDir().mkpath(Path()));
    ASSERT_TRUE(g_SerialNumStore.SetValue(QStringLiteral("A"), QStringLiteral("1")));
    MessageRecorder messages;
    EXPECT_FALSE(g_SerialNumStore.Save());
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_TRUE(messages.Messages()[0].text.startsWith(QStringLiteral("The serial-number file")));
    EXPECT_TRUE(QFileInfo(Path()).isDir());
    EXPECT_FALSE(QFile::exists(Path() + QStringLiteral(".bak")));
}

// Exit saves the store every time: a data folder that cannot be written to
// fails only a save that has something to write.
TEST_F(SerialNumStoreTest, ASaveWithNothingToWriteNeedsNoWritableFolder)
{
    // A data folder under a plain file: nothing can be made in it.
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    WriteBytes(blocker, "x");
    // The variable applies to the whole process; its old value is kept so that the second half
    // works in the usual folder again.
    const QByteArray data = qgetenv("QUORVANE_DATA");
    qputenv("QUORVANE_DATA", (blocker + QStringLiteral("/data")).toLocal8Bit());
    {
        MessageRecorder messages;
        CSerialNumStore empty;
        EXPECT_TRUE(empty.Save());
        EXPECT_TRUE(messages.Empty());
        CSerialNumStore one;
        // One counter is enough to give the save something to write, and the same folder now makes
        // it fail.
        ASSERT_TRUE(one.SetValue(QStringLiteral("A"), QStringLiteral("1")));
        EXPECT_FALSE(one.Save());
        EXPECT_EQ(messages.Messages().size(), 1u);
    }
    qputenv("QUORVANE_DATA", data);

    // A full disk: the file as loaded needs no write; a changed counter does.
    WriteBytes(Path(), kTwoCounters);
    // Loading gives the store the file's content to compare with, which is how it can tell that
    // the first save below has nothing to do.
    ASSERT_TRUE(g_SerialNumStore.Load());
    MessageRecorder messages;
    {
        FullDisk full(0);
        EXPECT_TRUE(g_SerialNumStore.Save());
        EXPECT_TRUE(messages.Empty());
        ASSERT_TRUE(g_SerialNumStore.SetValue(QStringLiteral("A"), QStringLiteral("42")));
        EXPECT_FALSE(g_SerialNumStore.Save());
    }
    EXPECT_EQ(messages.Messages().size(), 1u);
    // The failed save leaves A at 41 in the file: the old content is not cut short or half
    // replaced.
    EXPECT_EQ(Hex(ReadFileBytes(Path())), Hex(kTwoCounters));
}

// Two programs sharing one data folder: each save starts from what the file
// holds, so that neither puts back a counter the other has moved on.
TEST_F(SerialNumStoreTest, SavesOfTwoProgramsKeepEachOthersChanges)
{
    {
        CSerialNumStore setup;
        setup.SetValue(QStringLiteral("X"), QStringLiteral("10"));
        setup.SetValue(QStringLiteral("Y"), QStringLiteral("5"));
        setup.SetValue(QStringLiteral("Z"), QStringLiteral("1"));
        ASSERT_TRUE(setup.Save());
    }
    // Both stores start from X 10, Y 5 and Z 1, and each keeps these as the values it last shared
    // with the file. A later save can then tell its own changes from those of the other store.
    CSerialNumStore a, b;
    ASSERT_TRUE(a.Load());
    ASSERT_TRUE(b.Load());
    // The callback gets the value in the file and the value this store last synced, and what it
    // returns becomes the counter's new value. b has just loaded, so both are 10.
    ASSERT_TRUE(b.UpdateCounter(QStringLiteral("X"), [](const QString& inFile, const QString& synced) {
        EXPECT_EQ(inFile, QStringLiteral("10"));
        EXPECT_EQ(synced, QStringLiteral("10"));
        return QStringLiteral("20");
    }));
    b.SetValue(QStringLiteral("W"), QStringLiteral("1"));
    ASSERT_TRUE(b.Save());

    // a still holds X as 10 but has not changed it, so its save must take the file's 20. Only its
    // own changes, Y to 100 and the removal of Z, go into the file.
    a.SetValue(QStringLiteral("Y"), QStringLiteral("100")); // the operator's new value
    a.Remove(QStringLiteral("Z"));
    ASSERT_TRUE(a.Save());

    CSerialNumStore file;
    ASSERT_TRUE(file.Load());
    EXPECT_EQ(file.GetNames(), (QStringList{QStringLiteral("W"), QStringLiteral("X"), QStringLiteral("Y")}));
    EXPECT_EQ(ValueIn(file, QStringLiteral("X")), QStringLiteral("20"));
    EXPECT_EQ(ValueIn(file, QStringLiteral("Y")), QStringLiteral("100"));
    EXPECT_EQ(ValueIn(a, QStringLiteral("X")), QStringLiteral("20")) << "the saving program sees the file's value";
    EXPECT_EQ(ValueIn(a, QStringLiteral("W")), QStringLiteral("1"));

    // The other program's update sees what the first wrote.
    ASSERT_TRUE(b.UpdateCounter(QStringLiteral("Y"), [](const QString& inFile, const QString& synced) {
        EXPECT_EQ(inFile, QStringLiteral("100"));
        // b last knew Y as 5. The difference from the file's 100 tells the callback that another
        // program has moved the counter.
        EXPECT_EQ(synced, QStringLiteral("5"));
        return inFile;
    }));
}

// Printing from a counter moves the counter in the file before each label's
// number goes out, and ending the run writes back the next unprinted number.
TEST_F(SerialNumStoreTest, CounterIsReservedBeforeEachLabelAndWrittenBackAtTheEnd)
{
    ASSERT_TRUE(g_SerialNumStore.SetValue(QStringLiteral("SN"), QStringLiteral("41")));
    // Saved first so that the other store objects below find the counter in the file.
    ASSERT_TRUE(g_SerialNumStore.Save());
    auto* n = static_cast<CIncNumber*>(g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("N")));
    // The kind and the name together tie the start of N to the counter SN.
    n->m_startSourceKind = 12;
    n->m_startSourceName = QStringLiteral("SN");
    ProbeElement* text = AddProbeElement(QStringLiteral("T"), kSourceIncNumber, QStringLiteral("N"));
    // The rebuild comes after both the variable and the element exist, so that preparing a label
    // brings N's value to the probe.
    ASSERT_TRUE(g_DataTree.Rebuild());

    // A new store for each call reads the file itself, not what g_SerialNumStore holds in memory.
    // A missing counter gives an empty text.
    auto inFile = [] {
        CSerialNumStore file;
        file.Load();
        return file.Lookup(QStringLiteral("SN")) ? file.Lookup(QStringLiteral("SN"))->value : QString();
    };
    g_VariableList.BeginPrint();
    QStringList printed, filed;
    for (int label = 0; label < 7; ++label) {
        // The file is read between PrepareLabel and AdvanceLabel, the moment at which the label
        // would go out, to show that the reservation is already on disk.
        ASSERT_TRUE(g_VariableList.PrepareLabel());
        printed << text->m_value;
        filed << inFile();
        g_VariableList.AdvanceLabel();
    }
    // Blocks of 1, 2 and 4 values, each reserved when its first label comes.
    EXPECT_EQ(printed.join(QLatin1Char(' ')), QStringLiteral("41 42 43 44 45 46 47"));
    // Label 41 reserves one number and moves the file to 42, label 42 reserves two and moves it to
    // 44, and label 44 reserves four, to 48, which lasts through 47. The file is thus ahead of
    // each printed number, so a crash may skip numbers but does not repeat one.
    EXPECT_EQ(filed.join(QLatin1Char(' ')), QStringLiteral("42 44 44 48 48 48 48"));
    g_VariableList.EndPrint();
    EXPECT_EQ(inFile(), QStringLiteral("48"));
    EXPECT_EQ(ValueIn(g_SerialNumStore, QStringLiteral("SN")), QStringLiteral("48"));

    // Another program reserves 48 to 57 meanwhile: this one goes on from 58.
    g_VariableList.BeginPrint();
    // Block sizes start again at 1 in a new run: 48 is reserved alone and the file moves to 49.
    ASSERT_TRUE(g_VariableList.PrepareLabel());
    EXPECT_EQ(text->m_value, QStringLiteral("48"));
    g_VariableList.AdvanceLabel();
    CSerialNumStore other;
    ASSERT_TRUE(other.Load());
    ASSERT_TRUE(other.UpdateCounter(QStringLiteral("SN"), [](const QString& v, const QString&) {
        EXPECT_EQ(v, QStringLiteral("49"));
        // Going from 49 to 59 takes the ten numbers 49 to 58 for the other store.
        return QStringLiteral("59");
    }));
    ASSERT_TRUE(g_VariableList.PrepareLabel());
    EXPECT_EQ(text->m_value, QStringLiteral("59"));
    // The second block of this run has two numbers, 59 and 60, counted from the file's value and
    // not from the 49 this run left there.
    EXPECT_EQ(inFile(), QStringLiteral("61"));
    g_VariableList.AdvanceLabel();
    // Ending gives back the unused number: 60 is the next.
    g_VariableList.EndPrint();
    EXPECT_EQ(inFile(), QStringLiteral("60"));

    // And when the other has reserved again since, its value stays.
    g_VariableList.BeginPrint();
    // This run reserves 60 alone, which leaves 61 in the file.
    ASSERT_TRUE(g_VariableList.PrepareLabel());
    g_VariableList.AdvanceLabel();
    ASSERT_TRUE(other.UpdateCounter(QStringLiteral("SN"), [](const QString&, const QString&) { return QStringLiteral("90"); }));
    // An end value is written back only while the file still holds what this run left there. It
    // finds 90 instead of 61 and keeps it, since going back would hand out the other program's
    // numbers again.
    g_VariableList.EndPrint();
    EXPECT_EQ(inFile(), QStringLiteral("90"));
    EXPECT_EQ(ValueIn(g_SerialNumStore, QStringLiteral("SN")), QStringLiteral("90"));
}

TEST_F(SerialNumStoreTest, AReservationThatCannotBeWrittenStopsTheLabel)
{
    ASSERT_TRUE(g_SerialNumStore.SetValue(QStringLiteral("SN"), QStringLiteral("41")));
    auto* n = static_cast<CIncNumber*>(g_VariableList.CreateVariable(kTypeIncNumber, QStringLiteral("N")));
    n->m_startSourceKind = 12;
    n->m_startSourceName = QStringLiteral("SN");
    // The counter is in memory only, and the folder in the file's place makes the first attempt to
    // write it fail.
    ASSERT_TRUE(QDir().mkpath(Path()));
    n->BeginPrint();
    MessageRecorder messages;
    // The reservation is tried here, and false stops the label before it can carry a number that
    // is not reserved in the file.
    EXPECT_FALSE(n->PrepareLabel());
    ASSERT_EQ(messages.Messages().size(), 1u);
    EXPECT_TRUE(messages.Messages()[0].text.startsWith(QStringLiteral("The serial numbers of N could not be reserved")))
        << messages.Messages()[0].text.toStdString();
    EXPECT_FALSE(n->PrepareLabel()) << "nothing was reserved, so the next try writes again";
}

// A program killed while it wrote the store leaves its temporary file beside
// it; the next start removes it once it has not changed for a while (a fresh
// one may be a live program's, which holds it anyway), and the store is as it was.
TEST_F(SerialNumStoreTest, ATemporaryFileAKilledProgramLeftGoesAtTheNextStart)
{
    ASSERT_TRUE(g_SerialNumStore.SetValue(QStringLiteral("SN"), QStringLiteral("41")));
    ASSERT_TRUE(g_SerialNumStore.Save());
    const QByteArray saved = ReadFileBytes(Path());
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QUORVANE_TEST_KILLED_WRITER"), Path());
    child.setProcessEnvironment(env);
    // The child is this same test program, filtered down to the one disabled test. The path in its
    // environment tells that test that it was started on purpose.
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_also_run_disabled_tests"),
            QStringLiteral("--gtest_filter=SerialNumStoreChild.DISABLED_IsKilledWhileWriting") });
    ASSERT_TRUE(child.waitForFinished(120000));
    // Only death by a signal will do. A child that skipped or failed an assertion exits normally,
    // and its output then shows why.
    ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAll().constData();
    const QDir folder = QFileInfo(Path()).absoluteDir();
    const QStringList left = folder.entryList({ QStringLiteral("Quorvane.sns.*.tmp") }, QDir::Files);
    ASSERT_EQ(left.size(), 1) << left.join(QLatin1Char(' ')).toStdString();
    const QString temporary = folder.filePath(left.first());

    ASSERT_TRUE(CQuorvane::InstallDataFiles());
    // The temporary file is only moments old here, so the age rule must spare it.
    EXPECT_TRUE(QFileInfo::exists(temporary)) << "a fresh one stays";
    struct timespec old[2] {};
    // Access and modification time are both set 60 seconds past the age limit, so the result does
    // not hang on the exact boundary.
    old[0].tv_sec = old[1].tv_sec = ::time(nullptr) - time_t(kLeftTemporaryAgeSeconds) - 60;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(temporary).constData(), old, 0), 0);
    ASSERT_TRUE(CQuorvane::InstallDataFiles());
    EXPECT_FALSE(QFileInfo::exists(temporary));
    EXPECT_EQ(ReadFileBytes(Path()), saved);
}

// The program the test above kills: it dies while it writes the store.
TEST(SerialNumStoreChild, DISABLED_IsKilledWhileWriting)
{
    // A plain TEST, not one of the fixture's: SetUp would run Clean, which could delete the very
    // store the parent compares afterwards.
    const QString path = qEnvironmentVariable("QUORVANE_TEST_KILLED_WRITER");
    if (path.isEmpty())
        GTEST_SKIP() << "started only by ATemporaryFileAKilledProgramLeftGoesAtTheNextStart";
    CAtomicFile file;
    ASSERT_TRUE(file.Open(path));
    // The 12 bytes go to the temporary file and are never committed, so the store at the path
    // keeps its content. SIGKILL cannot be caught, so no destructor runs to remove the temporary
    // file.
    ASSERT_TRUE(file.Write("half a store", 12));
    ::raise(SIGKILL);
}
