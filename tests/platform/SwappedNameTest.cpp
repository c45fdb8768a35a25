// A file named from outside lies in a folder whose owner may change it under
// the designer at any moment: here the name is swapped, as fast as a loop can,
// between a real file and a FIFO, a link to /dev/zero and a folder, beside
// reads of it as a picture, a label and a data file. Every read ends, and
// each reads the real file or refuses: none waits on the FIFO, none reads
// part of one file and part of another.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/Box.h"
#include "model/ElementList.h"
#include "model/SignData.h"
#include "platform/Bitmap.h"
#include "platform/DbConnection.h"
#include "tests/common/TestSupport.h"
#include "tests/database/PartsFiles.h"

namespace
{
// Exchanges the name with each of the others in turn and back, as fast as it
// can, until it is stopped: the name then names the real file again.
class CNameSwapper
{
public:
    CNameSwapper(const QString& name, const QStringList& others)
        : m_name(QFile::encodeName(name))
    {
        for (const QString& other : others)
            m_others.push_back(QFile::encodeName(other));
        m_thread = std::thread([this] {
            while (!m_stop) {
                for (const QByteArray& other : m_others) {
                    for (int i = 0; i < 2; ++i)
                        ::renameat2(AT_FDCWD, m_name.constData(), AT_FDCWD, other.constData(), RENAME_EXCHANGE);
                    ++m_swaps;
                }
            }
        });
    }
    ~CNameSwapper() { Stop(); }
    CNameSwapper(const CNameSwapper&) = delete;
    CNameSwapper& operator=(const CNameSwapper&) = delete;
    void Stop()
    {
        std::call_once(m_stopped, [this] {
            m_stop = true;
            m_thread.join();
        });
    }
    qint64 Swaps() const { return m_swaps; }

private:
    QByteArray m_name;
    std::vector<QByteArray> m_others;
    std::atomic<bool> m_stop { false };
    std::atomic<qint64> m_swaps { 0 };
    std::once_flag m_stopped;
    std::thread m_thread;
};

// Should a read ever wait, it is released once a bound far beyond the reads'
// whole work has passed, and the guard tells: the swaps stop and the FIFO is
// opened for writing, which ends an open that waits on it for reading, until
// the reads are done. Otherwise it never acts.
class CHangGuard
{
public:
    CHangGuard(CNameSwapper& swapper, const QString& fifo)
        : m_fifo(QFile::encodeName(fifo))
    {
        m_thread = std::thread([this, &swapper] {
            std::unique_lock lock(m_mutex);
            if (m_changed.wait_for(lock, std::chrono::minutes(5), [this] { return m_done; }))
                return;
            m_hung = true;
            swapper.Stop();
            while (!m_changed.wait_for(lock, std::chrono::milliseconds(20), [this] { return m_done; })) {
                const int fd = ::open(m_fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            }
        });
    }
    ~CHangGuard() { Done(); }
    CHangGuard(const CHangGuard&) = delete;
    CHangGuard& operator=(const CHangGuard&) = delete;
    // Whether the bound has passed: the reads are to end.
    bool Expired() const { return m_hung; }
    // The reads ended: whether one of them had to be released.
    bool Done()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_hung;
    }

private:
    QByteArray m_fifo;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    std::atomic<bool> m_hung { false };
    std::thread m_thread;
};

enum class Outcome { kRead, kRefused, kOther };

QImage RealPicture()
{
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter(&picture).fillRect(0, 0, 20, 20, Qt::black);
    return picture;
}

Outcome ReadPicture(const QString& path)
{
    CBitmap bitmap;
    if (bitmap.Load(path) != CBitmap::kLoadOk)
        return Outcome::kRefused;
    const QImage& read = bitmap.Image();
    return read.size() == QSize(40, 20) && qGray(read.pixel(5, 5)) < 64 && qGray(read.pixel(35, 5)) > 192
        ? Outcome::kRead
        : Outcome::kOther;
}

Outcome ReadLabel(const QString& path)
{
    MessageRecorder messages;
    CSignData document;
    if (!document.OnOpenDocument(path))
        return Outcome::kRefused;
    return g_ElementList.GetCount() == 1 ? Outcome::kRead : Outcome::kOther;
}

// The rows of the connection's one table, a record a line, as "A1 Bolt".
QStringList RowsOf(CDbConnection& connection)
{
    QList<DbTableInfo> tables;
    if (!connection.GetTables(tables) || tables.size() != 1)
        return {};
    QSqlQuery query(connection.Database());
    if (!query.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(tables[0].name)))
        return {};
    QStringList rows;
    while (query.next()) {
        QStringList values;
        for (int i = 0; i < query.record().count(); ++i)
            values << query.value(i).toString();
        rows << values.join(QLatin1Char(' '));
    }
    return rows;
}

Outcome ReadData(const std::function<bool(CDbConnection&)>& open)
{
    CDbConnection connection;
    if (!open(connection))
        return Outcome::kRefused;
    return RowsOf(connection) == QStringList { QStringLiteral("A1 Bolt"), QStringLiteral("B2 Nut") } ? Outcome::kRead
                                                                                                    : Outcome::kOther;
}
} // namespace

TEST(SwappedNameTest, EveryReadEndsWithTheRealFileOrARefusal)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ResetLabelState();
    const auto reset = qScopeGuard([] { ResetLabelState(); });
    const partsfiles::Rows parts { { QStringLiteral("A1"), QStringLiteral("Bolt") },
        { QStringLiteral("B2"), QStringLiteral("Nut") } };
    const QByteArray text = "ARTICLE,NAME\r\nA1,Bolt\r\nB2,Nut\r\n";
    const auto writeLabel = [](const QString& path) {
        CSignData document;
        document.OnNewDocument();
        auto* box = static_cast<CBox*>(g_ElementList.CreateElement(QStringLiteral("CBox")));
        box->SetBounds(CRect(10, 10, 200, 100));
        const bool written = document.WriteCopy(path);
        document.OnNewDocument();
        return written;
    };
    const struct {
        const char* what;
        const char* name;
        std::function<bool(const QString& path)> write;
        std::function<Outcome(const QString& path)> read;
        // Reads through the reader program start a process each: fewer of them.
        int reads;
    } cases[] = {
        { "a PNG, which the designer decodes itself", "picture.png",
            [](const QString& path) { return RealPicture().save(path, "PNG"); }, ReadPicture, 100 },
        { "a TIFF, which the reader program decodes", "picture.tif",
            [](const QString& path) { return RealPicture().save(path, "TIFF"); }, ReadPicture, 12 },
        { "a label", "label.labz", writeLabel, ReadLabel, 100 },
        { "a delimited text file", "parts.csv",
            [&text](const QString& path) { return partsfiles::WriteBytes(path, text); },
            [](const QString& path) {
                return ReadData([&path](CDbConnection& c) {
                    DbTextFormat format;
                    return c.OpenTextFile(path, &format);
                });
            },
            100 },
        { "a dBASE table, which the reader program reads", "parts.dbf",
            [&parts](const QString& path) { return partsfiles::WriteDbase(path, parts); },
            [](const QString& path) {
                return ReadData([&path](CDbConnection& c) { return c.OpenTableFile(CDbConnection::kFormatDbase, path); });
            },
            12 },
        { "an SQLite file, which SQLite opens by its name itself", "parts.db",
            [](const QString& path) {
                return QProcess::execute(QStringLiteral("sqlite3"),
                           { path,
                               QStringLiteral("CREATE TABLE parts (ARTICLE TEXT, NAME TEXT);"
                                              "INSERT INTO parts VALUES ('A1', 'Bolt'), ('B2', 'Nut');") })
                    == 0;
            },
            [](const QString& path) {
                return ReadData([&path](CDbConnection& c) { return c.OpenFile(path, true); });
            },
            100 },
        { "an Access file, which the reader program reads", "parts.mdb",
            [&parts](const QString& path) { return partsfiles::WriteAccess(path, parts); },
            [](const QString& path) {
                return ReadData([&path](CDbConnection& c) { return c.OpenFile(path, true); });
            },
            12 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString name = dir.filePath(QString::fromLatin1(c.name));
        ASSERT_TRUE(c.write(name));
        ASSERT_EQ(c.read(name), Outcome::kRead) << "the real file reads while nothing changes";
        const QString fifo = name + QStringLiteral(".fifo");
        const QString zero = name + QStringLiteral(".zero");
        const QString folder = name + QStringLiteral(".folder");
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
        ASSERT_TRUE(QDir().mkdir(folder));
        if (::renameat2(AT_FDCWD, QFile::encodeName(name).constData(), AT_FDCWD, QFile::encodeName(fifo).constData(),
                RENAME_EXCHANGE)
            != 0)
            GTEST_SKIP() << "the temporary folder's file system exchanges no names";
        ASSERT_EQ(::renameat2(AT_FDCWD, QFile::encodeName(name).constData(), AT_FDCWD,
                      QFile::encodeName(fifo).constData(), RENAME_EXCHANGE),
            0);

        int read = 0;
        int other = 0;
        CNameSwapper swapper(name, { fifo, zero, folder });
        CHangGuard guard(swapper, fifo);
        ASSERT_TRUE(PollUntil([&swapper] { return swapper.Swaps() > 0; }));
        // The reads go on while the name changes many times over, and until
        // the real file was read too, each time the name led to it.
        for (int i = 0; (i < c.reads || swapper.Swaps() < 10 * c.reads || read == 0) && !guard.Expired(); ++i) {
            const Outcome outcome = c.read(name);
            read += outcome == Outcome::kRead;
            other += outcome == Outcome::kOther;
        }
        EXPECT_FALSE(guard.Done()) << "a read waited until it was released, or none read the real file";
        swapper.Stop();
        EXPECT_EQ(other, 0) << "reads of something else than the real file";
        EXPECT_GT(read, 0);
    }
}
