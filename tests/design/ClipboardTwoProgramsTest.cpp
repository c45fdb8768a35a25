// Two running programs share label elements through the clipboard of a real
// X display (Xvfb): one copies and keeps serving, the other pastes and saves.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "model/ElementList.h"
#include "model/SignData.h"
#include "tests/common/TestSupport.h"
#include "tests/common/XServer.h"

namespace
{
struct Seen {
    QString className, name, value;
    CRect bounds;
};

std::vector<Seen> ElementsOf(const QString& path)
{
    ResetLabelState();
    CSignData document;
    std::vector<Seen> out;
    if (!document.OnOpenDocument(path))
        return out;
    for (const auto& e : g_ElementList)
        out.push_back({ QString::fromLatin1(e->GetRuntimeClass()->m_className), e->GetName(), e->GetDesignValue(),
            e->GetBounds() });
    document.DeleteContents();
    return out;
}

QProcessEnvironment PeerEnvironment(const QString& display, const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("QUORVANE_CONFIG"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("QUORVANE_DATA"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    QDir().mkpath(home);
    QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return env;
}
}

TEST(ClipboardTwoProgramsTest, ElementsCopiedInOneProgramArePastedInAnother)
{
    const QString peer = QStringLiteral(QUORVANE_CLIPBOARD_PEER);
    if (!QFile::exists(peer))
        GTEST_SKIP() << "no clipboard peer program";
    if (!XServer::Installed())
        GTEST_SKIP() << "no X server (Xvfb) to run on";
    XServer server;
    ASSERT_TRUE(server.Start()) << "Xvfb did not start on a free display";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::white);
    for (int y = 8; y < 40; ++y)
        for (int x = 8; x < 56; ++x)
            if ((x / 8 + y / 8) % 2)
                picture.setPixel(x, y, 0);
    const QString picturePath = dir.filePath(QStringLiteral("check.png"));
    ASSERT_TRUE(picture.save(picturePath));
    const QString copied = dir.filePath(QStringLiteral("copied.labz"));
    const QString pasted = dir.filePath(QStringLiteral("pasted.labz"));
    const QString ready = dir.filePath(QStringLiteral("ready")), done = dir.filePath(QStringLiteral("done"));
    const QString resources = QStringLiteral(QUORVANE_TEST_RCC);

    QProcess first;
    first.setProcessEnvironment(PeerEnvironment(server.Display(), dir.filePath(QStringLiteral("first"))));
    first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    first.start(peer, { QStringLiteral("copy"), resources, copied, picturePath, ready, done });
    ASSERT_TRUE(first.waitForStarted(5000));
    // Each wait ends with its event; the deadlines are for a loaded machine,
    // and below the copying program's own time (ClipboardPeer.cpp).
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(ready) || first.state() != QProcess::Running; }, 120000));
    ASSERT_TRUE(QFile::exists(ready)) << "the copying program ended with " << first.exitCode();

    QProcess second;
    second.setProcessEnvironment(PeerEnvironment(server.Display(), dir.filePath(QStringLiteral("second"))));
    second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    second.start(peer, { QStringLiteral("paste"), resources, pasted });
    ASSERT_TRUE(second.waitForStarted(5000));
    // The first program serves the clipboard from its event loop meanwhile.
    ASSERT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 240000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    QFile flag(done);
    ASSERT_TRUE(flag.open(QIODevice::WriteOnly));
    flag.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return first.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(first.exitCode(), 0);
    if (first.state() != QProcess::NotRunning) {
        first.kill();
        first.waitForFinished(3000);
    }

    const std::vector<Seen> original = ElementsOf(copied);
    const std::vector<Seen> copies = ElementsOf(pasted);
    ResetLabelState();
    ASSERT_EQ(original.size(), 4u);
    ASSERT_EQ(copies.size(), original.size());
    const QStringList classes = { original[0].className, original[1].className, original[2].className,
        original[3].className };
    EXPECT_EQ(classes, QStringList({ "CText", "CBox", "CCode128B", "CImage" }));
    for (size_t i = 0; i < original.size(); ++i) {
        SCOPED_TRACE(original[i].className.toStdString());
        EXPECT_EQ(copies[i].className, original[i].className);
        EXPECT_EQ(copies[i].name, original[i].name) << "no clash in an empty label";
        EXPECT_EQ(copies[i].value, original[i].value);
        const CRect& b = original[i].bounds;
        EXPECT_EQ(copies[i].bounds, CRect(b.left + 50, b.top + 50, b.right + 50, b.bottom + 50));
    }
}
