// A small program that the picture memory test starts, so that the peak
// memory of one read is the peak of a process of its own:
//   picture_peer picture|background|thumbnail|export|label <file>
// reads the file as a picture element does, as a stock's background, as the
// thumbnail of the label at that path (the ".cmp" beside it), or checks it as
// the zip export does before it packs a picture, or opens the label file with
// its pictures, and prints the most memory it held (its resident peak in
// kilobytes). The exit status is 0 when the read gave a picture (the label
// opened with all of them), 1 when it did not, 64 for wrong arguments. The
// messages the operator would see (a label's open names the pictures it could
// not read) go to its standard error, in the program's own words.
#include <QFile>
#include <QGuiApplication>

#include <cstdio>
#include <cstring>

#include "model/Background.h"
#include "model/ElementList.h"
#include "model/Image.h"
#include "model/SerialClasses.h"
#include "model/SignData.h"
#include "platform/Bitmap.h"
#include "platform/PictureReader.h"
#include "platform/ProcessLocale.h"
#include "platform/StringTable.h"
#include "platform/ThumbnailReader.h"

namespace
{
// Whether the file gave a picture, read as asked.
int Read(const char* how, const QString& path)
{
    if (std::strcmp(how, "picture") == 0) {
        CImage picture;
        return picture.LoadFromFile(nullptr, path, CBitmap::kThreshold, false, false) ? 0 : 1;
    }
    if (std::strcmp(how, "background") == 0) {
        CBackground background;
        return background.CreateFromFile(nullptr, path, false, false) ? 0 : 1;
    }
    if (std::strcmp(how, "thumbnail") == 0) {
        CBitmap picture;
        return ReadLabelThumbnail(path, picture) == ThumbnailRead::Loaded ? 0 : 1;
    }
    if (std::strcmp(how, "export") == 0)
        return CBitmap::ReadsAsPicture(path) ? 0 : 1;
    if (std::strcmp(how, "label") == 0) {
        CSignData document;
        if (!document.OnOpenDocument(path))
            return 1;
        for (const auto& element : g_ElementList)
            if (const auto* picture = DynamicDowncast<CImage>(element.get());
                picture && !picture->GetBitmap().IsAllocated())
                return 1;
        return 0;
    }
    return 64;
}
} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3)
        return 64;
    QGuiApplication app(argc, argv);
    SetProgramLocale();
    // The program's texts, from the resource file beside the peer.
    if (!LoadResourceModule(QCoreApplication::applicationDirPath() + QStringLiteral("/quorvane.rcc")))
        return 64;
    // A label file names the classes of its parts.
    RegisterSerialClasses();
    // What is measured is memory: a loaded machine must not end the read on
    // the clock first, nor on its processor time, which a machine short of
    // memory inflates with the kernel's work for the read's pages.
    SetPictureReadClockMs(120000);
    SetPictureReadProcessorMs(120000);
    const int status = Read(argv[1], QString::fromLocal8Bit(argv[2]));
    // The kernel's peak of this program's own memory: the peak that a parent
    // learns when it collects a child may be the parent's own, from before
    // the child started this program.
    QFile self(QStringLiteral("/proc/self/status"));
    if (self.open(QIODevice::ReadOnly))
        for (const QByteArray& line : self.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                std::printf("%s\n", line.mid(6).trimmed().split(' ').value(0).constData());
    return status;
}
