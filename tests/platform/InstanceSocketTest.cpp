#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/InstanceSocket.h"
#include "tests/common/TestSupport.h"

// The instance socket lies in this user's runtime folder, the same whatever
// the temporary folder of the environment: XDG_RUNTIME_DIR when no one else
// may enter it, else a folder of this user's own under /tmp.
TEST(InstanceSocket, LiesInTheUsersRuntimeFolderWhateverTmpdirSays)
{
    QTemporaryDir home;
    const QString open = home.filePath(QStringLiteral("open"));
    ASSERT_TRUE(QDir().mkpath(open));
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    const QString own = QStringLiteral("/tmp/quorvane-%1").arg(::getuid());
    // That one lies in the system's /tmp, whatever the test's own temporary
    // folder: when this test made it, it goes with the test.
    const bool ownWasThere = QFileInfo::exists(own);
    const auto removeOwn = qScopeGuard([&] {
        if (!ownWasThere)
            ::rmdir(QFile::encodeName(own).constData());
    });
    const struct {
        QString runtime; // XDG_RUNTIME_DIR
        QString folder;
    } cases[] = {
        { home.path(), home.path() }, // made for this user alone
        { home.path() + QLatin1Char('/'), home.path() },
        { open, own }, // others may enter it
        { home.filePath(QStringLiteral("missing")), own },
        { QStringLiteral("relative"), own },
        { QString(), own },
    };
    for (const auto& c : cases) {
        const ScopedEnvironment runtime("XDG_RUNTIME_DIR", c.runtime);
        for (const QString& temp : { home.path(), open }) {
            const ScopedEnvironment tmpdir("TMPDIR", temp);
            EXPECT_EQ(InstanceSocketFolder(), c.folder) << c.runtime.toStdString();
            EXPECT_EQ(InstanceSocketPath(QStringLiteral("s")), c.folder + QStringLiteral("/s"));
        }
    }
    // Made at once before it is looked at: another run of this test that
    // made it first takes it away when it ends.
    struct stat info {
    };
    {
        const ScopedEnvironment runtime("XDG_RUNTIME_DIR", QString());
        ASSERT_EQ(InstanceSocketFolder(), own);
    }
    ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_uid, ::getuid());
    EXPECT_EQ(info.st_mode & 077, 0u) << "the folder of last resort is the user's alone";
    EXPECT_EQ(InstanceSocketPath(QStringLiteral("/x/s")), QStringLiteral("/x/s"));
    // The designer's socket follows its profile folder.
    const QString designer = DesignerInstanceSocket();
    {
        const ScopedEnvironment config("QUORVANE_CONFIG", home.filePath(QStringLiteral("other")));
        EXPECT_NE(DesignerInstanceSocket(), designer);
    }
    EXPECT_EQ(DesignerInstanceSocket(), designer);
}

// Another local user who makes the shared folder first does not keep this
// user's program from starting: every start of the user then meets in a
// folder of the user's own in the home folder, made for the user alone. Only
// when that one is not the user's alone either is there no folder.
TEST(InstanceSocket, AFolderThatIsNotTheUsersAloneGivesWayToOneInTheHome)
{
    QTemporaryDir shared;
    QTemporaryDir home;
    const QString leaf = QStringLiteral("quorvane-%1").arg(::getuid());
    const QString squatted = shared.filePath(leaf);
    const QString own = home.path() + QStringLiteral("/.cache/Brennicor/") + leaf;
    QTemporaryDir elsewhere;
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere.path()).constData(), 0700), 0);
    const ScopedEnvironment runtime("XDG_RUNTIME_DIR", QString());
    SetInstanceFolderBases(shared.path(), home.path());
    const struct {
        const char* what;
        std::function<bool()> make;
    } cases[] = {
        { "a folder that others may enter",
            [&] { return QDir().mkdir(squatted) && ::chmod(QFile::encodeName(squatted).constData(), 0777) == 0; } },
        { "a folder of another user's",
            [&] {
                // Only the administrator can give a folder away.
                const QByteArray path = QFile::encodeName(squatted);
                return ::geteuid() == 0 && QDir().mkdir(squatted) && ::chmod(path.constData(), 0700) == 0
                    && ::chown(path.constData(), 65534, 65534) == 0;
            } },
        { "a link to a folder of this user's", [&] { return QFile::link(elsewhere.path(), squatted); } },
        { "a file", [&] { return !WriteFileBytes(shared.path(), leaf, "x").isEmpty(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(squatted).removeRecursively();
        QFile::remove(squatted);
        if (!c.make()) {
            EXPECT_NE(::geteuid(), 0u) << "the case could not be made";
            continue;
        }
        QStringList refused;
        EXPECT_EQ(InstanceSocketFolder(&refused), own);
        EXPECT_EQ(InstanceSocketFolder(), own) << "a second start takes the same folder";
        EXPECT_EQ(InstanceSocketPath(QStringLiteral("s")), own + QStringLiteral("/s"));
        EXPECT_EQ(refused, QStringList { squatted });
        struct stat info {
        };
        ASSERT_EQ(::lstat(QFile::encodeName(own).constData(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_uid, ::getuid());
        EXPECT_EQ(info.st_mode & 077, 0u);
    }

    // The home's folder made for others too: none, and both are named.
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0755), 0);
    QStringList refused;
    EXPECT_TRUE(InstanceSocketFolder(&refused).isEmpty());
    EXPECT_EQ(refused, (QStringList { squatted, own }));
    EXPECT_TRUE(InstanceSocketPath(QStringLiteral("s")).isEmpty());
    SetInstanceFolderBases(QString(), QString());
}
