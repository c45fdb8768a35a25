// The reason the reader program gives for a picture it refuses reaches the
// operator's message (63004), alone as a picture element reads the file and
// among the pictures of a label's open; and, since the reader runs what a
// hostile file makes it run, the reason is shown as plain text of one bounded
// line, never as markup or as a format.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <vector>

#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include "model/Helpers.h"
#include "model/Image.h"
#include "model/SignData.h"
#include "platform/MessageBox.h"
#include "platform/PictureReader.h"
#include "platform/StringTable.h"
#include "tests/common/PictureLabel.h"
#include "tests/common/TestSupport.h"

namespace
{
constexpr char kPlanesReason[] = "its samples of more than 8 bits lie in separate planes";

// A TIFF of 16-bit RGB samples, each colour in a plane of its own: Qt's
// reader would read its first plane alone, and the reader program refuses it
// with that reason.
QString WritePlanarTiff(const QString& path)
{
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff)
        return QString();
    constexpr int kWidth = 4, kHeight = 2;
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, kWidth);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, kHeight);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_SEPARATE);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, kHeight);
    std::vector<uint16_t> row(kWidth, 0x8000);
    bool written = true;
    for (int sample = 0; sample < 3; ++sample)
        for (int y = 0; y < kHeight; ++y)
            written = written && TIFFWriteScanline(tiff, row.data(), uint32_t(y), uint16_t(sample)) == 1;
    TIFFClose(tiff);
    return written ? path : QString();
}

class ReaderReasonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ResetLabelState();
    }
    void TearDown() override { ResetLabelState(); }
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};
} // namespace

// A picture element that reads the file says why the reader refused it, after
// the message's own words; a file that the reader refused without a reason
// gets the message alone.
TEST_F(ReaderReasonTest, APictureElementSaysWhyTheReaderRefusedTheFile)
{
    const QString planar = WritePlanarTiff(Path(QStringLiteral("planes.tif")));
    ASSERT_FALSE(planar.isEmpty());
    const QString damaged
        = WriteFileBytes(m_dir.path(), QStringLiteral("damaged.tif"), QByteArray("II*\0", 4) + QByteArray(60, '\xFF'));
    const struct {
        const char* what;
        QString path;
        bool reason;
    } cases[] = { { "a planar TIFF of 16 bits", planar, true }, { "a damaged TIFF", damaged, false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MessageRecorder messages;
        CImage picture;
        EXPECT_FALSE(picture.LoadFromFile(nullptr, c.path, 0, false));
        ASSERT_EQ(messages.Ids(), std::vector<int> { 63004 });
        const QString said = messages.Messages()[0].text;
        EXPECT_TRUE(said.startsWith(FormatResString(63004, { c.path }))) << said.toStdString();
        EXPECT_EQ(said.contains(QLatin1String(kPlanesReason)), c.reason) << said.toStdString();
        EXPECT_EQ(ReaderRefusalReason(c.path), c.reason ? QString::fromLatin1(kPlanesReason) : QString());
    }
}

// A label's open names the pictures it could not read in one message: the
// reason goes with the file the reader gave it for, and a file refused
// without one is named apart.
TEST_F(ReaderReasonTest, ALabelsOpenSaysWhyForEachFileItsReaderRefused)
{
    const QString planar = WritePlanarTiff(Path(QStringLiteral("planes.tif")));
    ASSERT_FALSE(planar.isEmpty());
    const QString damaged
        = WriteFileBytes(m_dir.path(), QStringLiteral("damaged.tif"), QByteArray("II*\0", 4) + QByteArray(60, '\xFF'));
    const QString label = Path(QStringLiteral("pictures.lab"));
    ASSERT_TRUE(WritePictureLabel(label, { damaged, planar }));
    MessageRecorder messages;
    CSignData document;
    ASSERT_TRUE(document.OnOpenDocument(label));
    ASSERT_EQ(messages.Ids(), std::vector<int> { 63004 }) << "one message for both";
    const QStringList parts = messages.Messages()[0].text.split(QStringLiteral("\n\n"));
    ASSERT_EQ(parts.size(), 2) << messages.Messages()[0].text.toStdString();
    EXPECT_EQ(parts[0], FormatResString(63004, { damaged }));
    EXPECT_EQ(parts[1],
        FormatResString(63004, { planar }) + QLatin1Char('\n')
            + FormatResString(63015, { QString::fromLatin1(kPlanesReason) }));
}

// What the reader says goes to the operator as plain text: of its error only
// what follows "cannot be read: " (the last, whatever the file's name holds),
// without its full stop; markup and format marks as they stand; control,
// formatting (a right-to-left override, a zero-width space) and private
// characters left out; white space, line ends too, as one space; and no
// longer than its bound.
TEST_F(ReaderReasonTest, TheReasonIsPlainTextOfOneBoundedLine)
{
    const auto error
        = [](const QString& why) { return QStringLiteral("The picture '/pictures/a.tif' cannot be read: ") + why; };
    const QString longest(kReaderReasonLength - 1, QLatin1Char('x'));
    const struct {
        const char* what;
        QString error;
        QString reason;
    } cases[] = {
        { "the reader's own", error(QString::fromLatin1(kPlanesReason) + QLatin1Char('.')),
            QString::fromLatin1(kPlanesReason) },
        { "no reason given", QStringLiteral("The picture '/pictures/a.tif' cannot be read."), QString() },
        { "a file name that holds the words",
            QStringLiteral("The picture '/x' cannot be read: <i>lies</i>.tif' cannot be read: the truth."),
            QStringLiteral("the truth") },
        { "markup", error(QStringLiteral("<b>bold</b> <a href=\"file:///etc\">here</a>")),
            QStringLiteral("<b>bold</b> <a href=\"file:///etc\">here</a>") },
        { "format marks", error(QStringLiteral("%s %d %1 %n %%")), QStringLiteral("%s %d %1 %n %%") },
        { "line ends and controls", error(QStringLiteral("one\nline\r\n\tonly\x1b[31m red\x07")),
            QStringLiteral("one line only[31m red") },
        { "formatting characters", error(QStringLiteral("safe\u202Etxt.exe\u200B\uE000")),
            QStringLiteral("safetxt.exe") },
        { "white space alone", error(QStringLiteral(" \n\t ")), QString() },
        { "within the bound", error(longest + QLatin1Char('y')), longest + QLatin1Char('y') },
        { "beyond the bound", error(longest + QStringLiteral("yz")), longest + QStringLiteral("\u2026") },
        { "characters beyond the basic plane", error(QStringLiteral("\U0001F5BC picture \U000F0000")),
            QStringLiteral("\U0001F5BC picture") },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReaderReasonOf(c.error), c.reason);
    }
    // The message's format is the program's: a reason is put in as it stands.
    EXPECT_EQ(FormatResString(63015, { QStringLiteral("%s %d") }),
        LoadResString(63015).replace(QLatin1String("%s"), QLatin1String("%s %d")));
}

// A designer that may not open a picture of its label (another user's, which
// only that user may read) says so, and only so, rather than that the file is
// damaged or of a format the program does not read. The control: the same picture, once
// every user may read it, opens.
TEST_F(ReaderReasonTest, APictureTheDesignerMayNotOpenSaysSo)
{
    const QString setpriv = QStandardPaths::findExecutable(QStringLiteral("setpriv"));
    if (::geteuid() != 0 || setpriv.isEmpty())
        GTEST_SKIP() << "the designer runs as another user only where root starts it (setpriv)";
    // A folder every user may pass, with a folder of nobody's for the
    // designer's own files (its settings, its temporary and runtime folders).
    QTemporaryDir shared(QDir::tempPath() + QStringLiteral("/quorvane-reason-XXXXXX"));
    ASSERT_TRUE(shared.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 0755), 0);
    for (QString above = QFileInfo(shared.path()).path(); above.size() > 1; above = QFileInfo(above).path())
        if (!(QFileInfo(above).permissions() & QFileDevice::ExeOther))
            GTEST_SKIP() << "the temporary folder is not every user's to pass: " << above.toStdString();
    // The designer's programs where nobody may run them: a build folder
    // under root's home is not nobody's to pass.
    const QString programs = shared.filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkdir(programs));
    ASSERT_EQ(::chmod(QFile::encodeName(programs).constData(), 0755), 0);
    const QDir built = QFileInfo(QStringLiteral(QUORVANE_PICTURE_PEER)).dir();
    for (const QString& name : built.entryList(
             { QStringLiteral("picture_peer"), QStringLiteral("quorvane-tables*"), QStringLiteral("quorvane.rcc") },
             QDir::Files))
        ASSERT_TRUE(QFile::copy(built.filePath(name), QDir(programs).filePath(name))) << name.toStdString();
    const QString peer = QDir(programs).filePath(QStringLiteral("picture_peer"));
    ASSERT_TRUE(QFileInfo::exists(peer));
    const QString own = shared.filePath(QStringLiteral("designer"));
    ASSERT_TRUE(QDir().mkdir(own));
    ASSERT_EQ(::chown(QFile::encodeName(own).constData(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(own).constData(), 0700), 0);
    const QString tiff = shared.filePath(QStringLiteral("private.tif"));
    QImage picture(40, 20, QImage::Format_RGB32);
    picture.fill(Qt::white);
    ASSERT_TRUE(picture.save(tiff, "TIFF"));
    const QString label = shared.filePath(QStringLiteral("label.lab"));
    ASSERT_TRUE(WritePictureLabel(label, { tiff }));
    ASSERT_EQ(::chmod(QFile::encodeName(label).constData(), 0644), 0);
    for (const mode_t mode : { mode_t(0600), mode_t(0644) }) {
        SCOPED_TRACE(mode == 0600 ? "only root may read the picture" : "every user may read it");
        ASSERT_EQ(::chmod(QFile::encodeName(tiff).constData(), mode), 0);
        QProcess designer;
        QProcessEnvironment environment;
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        for (const char* name : { "HOME", "TMPDIR", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "XDG_DATA_HOME",
                 "XDG_CACHE_HOME", "QUORVANE_CONFIG", "QUORVANE_DATA" })
            environment.insert(QString::fromLatin1(name), own);
        designer.setProcessEnvironment(environment);
        designer.setProcessChannelMode(QProcess::MergedChannels);
        designer.setWorkingDirectory(own);
        designer.start(setpriv,
            { QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"), QStringLiteral("--clear-groups"),
                QStringLiteral("--"), peer, QStringLiteral("label"), label });
        ASSERT_TRUE(designer.waitForFinished(300000));
        const QString said = QString::fromLocal8Bit(designer.readAll());
        if (mode == 0600) {
            EXPECT_EQ(designer.exitCode(), 1) << said.toStdString();
            // Nothing of the file is known but that it cannot be opened: it
            // is not said to be damaged or of a format the program does not read.
            EXPECT_TRUE(said.contains(FormatResString(65370, { tiff }) + QLatin1Char('\n')
                + FormatResString(63015, { QStringLiteral("the program may not open it") })))
                << said.toStdString();
            EXPECT_FALSE(said.contains(FormatResString(63004, { tiff }))) << said.toStdString();
        } else {
            EXPECT_EQ(designer.exitCode(), 0) << said.toStdString();
        }
    }
}
