#include "platform/tablereader/TableReaders.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <Magick++.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/tablereader/PictureBounds.h"

namespace
{
// The formats read here, by the library's coder name, and the coders those may
// hand a part of the file to: PostScript within another picture (a
// WordPerfect drawing's) comes back from the interpreter as a bitmap file, a
// PICT may hold a JPEG, an EPS with a preview a TIFF; an EPS's own drawing
// comes from the interpreter as a PPM picture (DrawPostScript). No other coder
// of the library opens anything.
const char* const kTopCoders[] = { "PSD", "EPS", "EPT", "PCD", "PICT", "SUN", "PCX", "DCX", "WMF", "WPG" };
constexpr char kPolicy[] = R"(<policymap>
  <policy domain="coder" rights="none" pattern="*"/>
  <policy domain="coder" rights="read" pattern="{PSD,EPS,EPT,EPSF,EPI,PS,PCD,PICT,PCT,SUN,RAS,PCX,DCX,WMF,WPG}"/>
  <policy domain="coder" rights="read" pattern="{PNG,PNM,PPM,PGM,PBM,PAM,JPEG,TIFF}"/>
  <policy domain="delegate" rights="none" pattern="*"/>
  <policy domain="delegate" rights="execute" pattern="gs"/>
  <policy domain="filter" rights="none" pattern="*"/>
  <policy domain="path" rights="none" pattern="@*"/>
</policymap>)";

// The library's resource limits, in a policy file of its configuration
// folder: a limit set in a program never rises above the one its first
// policy names, and the system's policy (Debian's holds the library to 256
// MiB, 16,000 pixels a side) comes before the program's own rules. A policy
// in the folder that MAGICK_CONFIGURE_PATH names is read first of all.
//
// The pixels: the library holds a pixel in 16 bits for each of red, green,
// blue and alpha and, in a picture of a palette, its index (10 bytes); a
// decoder may hold a copy of its own beside them (PCX's planes, a PICT's
// picture of each of its drawings), of no more bytes. Beyond that the read
// fails as too large: no pixel goes to the disk. The reader program's
// address space bounds all of it again.
constexpr qint64 kLibraryBytesPerPixel = 2 * 10;
constexpr qint64 kLibraryBytes = kMaxStreamPicturePixels * kLibraryBytesPerPixel;
constexpr qint64 kLibraryArea = kMaxStreamPicturePixels * 8;

QByteArray ResourcePolicy()
{
    const QByteArray bytes = QByteArray::number(kLibraryBytes), side = QByteArray::number(kMaxPictureSide);
    const std::pair<const char*, QByteArray> limits[] = { { "memory", bytes }, { "map", bytes }, { "disk", "0" },
        { "area", QByteArray::number(kLibraryArea) }, { "width", side }, { "height", side } };
    QByteArray policy = "<policymap>\n";
    for (const auto& [name, value] : limits)
        policy += QByteArray("  <policy domain=\"resource\" name=\"") + name + "\" value=\"" + value + "\"/>\n";
    return policy + "</policymap>\n";
}

// The library's large blocks (its pixels, a decoder's copy of them, its copy
// of the file) and the pixels handed on are asked of the system in huge pages
// where it gives them on request (transparent huge pages): each page of a
// picture's pixels is touched to be written once, and in pages of 4 KiB
// those first touches cost more processor time than the decoding, which
// the read's allowance counts.
constexpr size_t kHugePage = size_t(2) << 20;

void* InHugePages(size_t size, size_t alignment)
{
    void* block = nullptr;
    if (posix_memalign(&block, size >= kHugePage ? kHugePage : alignment, size) != 0)
        return nullptr;
    if (size >= kHugePage)
        ::madvise(block, size, MADV_HUGEPAGE);
    return block;
}

void* AcquireLibraryMemory(size_t size)
{
    return size >= kHugePage ? InHugePages(size, alignof(std::max_align_t)) : std::malloc(size);
}

void* ResizeLibraryMemory(void* block, size_t size)
{
    return std::realloc(block, size);
}

void FreeLibraryMemory(void* block)
{
    std::free(block);
}

void* AcquireLibraryAlignedMemory(const size_t size, const size_t alignment)
{
    return InHugePages(size, alignment);
}

struct FreeBlock {
    void operator()(void* block) const { FreeLibraryMemory(block); }
};

// The library's copy of the file, which it frees as its own.
Magick::Blob LibraryBlob(const QByteArray& bytes)
{
    void* copy = InHugePages(size_t(bytes.size()), alignof(std::max_align_t));
    if (!copy)
        throw std::bad_alloc();
    std::memcpy(copy, bytes.constData(), size_t(bytes.size()));
    Magick::Blob blob;
    blob.updateNoCopy(copy, size_t(bytes.size()), Magick::Blob::MallocAllocator);
    return blob;
}

bool IsTopCoder(const QString& coder)
{
    for (const char* c : kTopCoders)
        if (coder == QLatin1String(c))
            return true;
    return false;
}

// The library's limits (those of its policy above, and what no policy
// names): the pixels the program takes, held in memory (no pixel cache on
// the disk), on one thread, for a bounded time.
void LimitLibrary()
{
    Magick::ResourceLimits::memory(MagickCore::MagickSizeType(kLibraryBytes));
    Magick::ResourceLimits::map(MagickCore::MagickSizeType(kLibraryBytes));
    Magick::ResourceLimits::disk(0);
    Magick::ResourceLimits::area(MagickCore::MagickSizeType(kLibraryArea));
    Magick::ResourceLimits::width(kMaxPictureSide);
    Magick::ResourceLimits::height(kMaxPictureSide);
    Magick::ResourceLimits::listLength(64);
    Magick::ResourceLimits::thread(1);
    MagickCore::SetMagickResourceLimit(MagickCore::TimeResource, 20);
}

// The bounding box of a PostScript picture, in points, and where the file
// holds its PostScript part.
struct PostScriptBox {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    // Where the first comments give the box as "(atend)" (its line), when
    // they do: the box is then the trailer's.
    qsizetype atEndLine = -1;
    qsizetype atEndLength = 0;
};

constexpr char kPreviewMark[] = "\xC5\xD0\xD3\xC6";

// The numbers of a "%%BoundingBox:" comment line, when it holds four.
bool BoxNumbers(const QByteArray& line, PostScriptBox& box)
{
    const QList<QByteArray> numbers = line.mid(14).simplified().split(' ');
    if (numbers.size() < 4)
        return false;
    bool ok[4] = {};
    box.x1 = numbers[0].toDouble(&ok[0]);
    box.y1 = numbers[1].toDouble(&ok[1]);
    box.x2 = numbers[2].toDouble(&ok[2]);
    box.y2 = numbers[3].toDouble(&ok[3]);
    return ok[0] && ok[1] && ok[2] && ok[3];
}

// A PostScript picture has no pixels of its own: its size is its bounding
// box, one pixel a point, as it is drawn. The box is the first one the
// comments give, wherever among them it stands and whatever ends their lines,
// or, when that one says "(atend)", the last one, in the trailer; a box of a
// document embedded in the picture is not the picture's. A picture with a
// preview (EPT) has its PostScript part where its own header says.
bool FindPostScriptBox(const QByteArray& file, PostScriptBox& box)
{
    qsizetype start = 0, end = file.size();
    if (file.startsWith(QByteArray(kPreviewMark, 4))) {
        if (file.size() < 30)
            return false;
        const quint32 psStart = qFromLittleEndian<quint32>(file.constData() + 4);
        const quint32 psLength = qFromLittleEndian<quint32>(file.constData() + 8);
        if (psStart > quint32(file.size()) || psLength > quint32(file.size()) - psStart)
            return false;
        start = psStart;
        end = qsizetype(psStart) + psLength;
    }
    int embedded = 0;
    bool found = false;
    for (qsizetype at = start; at < end;) {
        qsizetype stop = at;
        while (stop < end && file[stop] != '\n' && file[stop] != '\r')
            ++stop;
        const QByteArray line = file.mid(at, stop - at);
        const qsizetype lineAt = at;
        at = stop + 1;
        if (!line.startsWith("%%"))
            continue;
        if (line.startsWith("%%BeginDocument"))
            ++embedded;
        else if (line.startsWith("%%EndDocument") && embedded > 0)
            --embedded;
        else if (embedded == 0 && line.startsWith("%%BoundingBox:")) {
            if (!found && line.mid(14).trimmed().startsWith("(atend)")) {
                found = true;
                box.atEndLine = lineAt;
                box.atEndLength = line.size();
                continue;
            }
            PostScriptBox read = box;
            if (!BoxNumbers(line, read))
                continue;
            box = read;
            found = true;
            if (box.atEndLine < 0)
                break;
        }
    }
    return found && box.x2 > box.x1 && box.y2 > box.y1;
}

// The file as the library gets it. The interpreter crops to a box among the
// first comments but not to one in the trailer: that box is written in place
// of their "(atend)" (a preview's header then tells the new length).
QByteArray WithBoxAmongFirstComments(QByteArray file, const PostScriptBox& box)
{
    if (box.atEndLine < 0)
        return file;
    const QByteArray line = "%%BoundingBox: " + QByteArray::number(box.x1, 'g', 15) + ' '
        + QByteArray::number(box.y1, 'g', 15) + ' ' + QByteArray::number(box.x2, 'g', 15) + ' '
        + QByteArray::number(box.y2, 'g', 15);
    file.replace(box.atEndLine, box.atEndLength, line);
    if (file.startsWith(QByteArray(kPreviewMark, 4))) {
        const qint32 delta = qint32(line.size() - box.atEndLength);
        const quint32 psStart = qFromLittleEndian<quint32>(file.constData() + 4);
        qToLittleEndian<quint32>(qFromLittleEndian<quint32>(file.constData() + 8) + quint32(delta), file.data() + 8);
        // The metafile's and the TIFF's starts, when they follow.
        for (int at : { 12, 20 }) {
            const quint32 sectionStart = qFromLittleEndian<quint32>(file.constData() + at);
            if (sectionStart > psStart)
                qToLittleEndian<quint32>(sectionStart + quint32(delta), file.data() + at);
        }
        // No checksum.
        qToLittleEndian<quint16>(0xFFFF, file.data() + 28);
    }
    return file;
}

// The parts of a picture with a preview (EPT) that its header gives, where
// they lie within the file: the PostScript, or the TIFF preview; empty where
// the file has no such part there.
QByteArray PreviewFilePart(const QByteArray& file, int offsetAt)
{
    if (!file.startsWith(QByteArray(kPreviewMark, 4)) || file.size() < 30)
        return QByteArray();
    const quint32 start = qFromLittleEndian<quint32>(file.constData() + offsetAt);
    const quint32 length = qFromLittleEndian<quint32>(file.constData() + offsetAt + 4);
    if (start < 30 || start > quint32(file.size()) || length > quint32(file.size()) - start)
        return QByteArray();
    return file.mid(start, length);
}

#ifndef MFD_NOEXEC_SEAL
#define MFD_NOEXEC_SEAL 0x0008U
#endif

// A sealed file of this process's memory holding the bytes, which the
// programs it starts inherit (it is not closed as they start): no folder
// names it, no process but this one and those opens it, and it goes with
// them however they end. -1 where none can be made.
int SealedCopy(const QByteArray& bytes)
{
    int fd = ::memfd_create("quorvane-postscript", MFD_ALLOW_SEALING | MFD_NOEXEC_SEAL);
    if (fd < 0 && errno == EINVAL)
        fd = ::memfd_create("quorvane-postscript", MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    for (qsizetype put = 0; put < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.constData() + put, size_t(bytes.size() - put));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            ::close(fd);
            return -1;
        }
        put += written;
    }
    if (::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The picture the PostScript interpreter draws of the PostScript within its
// box (one pixel a point, the box's corner at the origin), as a raw PPM file;
// empty where it draws none. The interpreter reads the PostScript from a
// sealed copy in memory that it inherits, by its descriptor's name in /proc,
// and writes the picture to a pipe: no copy of the picture, nor of what it
// draws, lies in any folder, where it would outlive a reader killed mid-read
// (the image library's own PostScript reader writes both to its temporary
// folder, and is refused a name in /proc that leads to no file). It runs in
// its safe mode, with the image library's arguments; it draws on white, which
// is where the picture's transparent parts would lie.
QByteArray DrawPostScript(const QByteArray& postScript, const PostScriptBox& box, qint64 width, qint64 height)
{
    const int copy = SealedCopy(postScript);
    if (copy < 0)
        return QByteArray();
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(copy);
        return QByteArray();
    }
    // Whatever the picture sets as its page, its box is the page.
    const std::string prologue
        = "/setpagedevice {pop} bind 1 index where {dup wcheck {3 1 roll put} {pop def} ifelse} {def} ifelse "
        + std::to_string(-qint64(std::floor(box.x1))) + ' ' + std::to_string(-qint64(std::floor(box.y1)))
        + " translate";
    const std::string page = "-g" + std::to_string(width) + 'x' + std::to_string(height);
    const std::string input = "-f/proc/self/fd/" + std::to_string(copy);
    const char* const argv[] = { "gs", "-sstdout=%stderr", "-dQUIET", "-dSAFER", "-dBATCH", "-dNOPAUSE",
        "-dNOPROMPT", "-dMaxBitmap=500000000", "-dAlignToPixels=0", "-dGridFitTT=2", "-sDEVICE=ppmraw",
        "-dTextAlphaBits=4", "-dGraphicsAlphaBits=4", "-r72x72", page.c_str(), "-dFirstPage=1", "-dLastPage=1",
        "-dEPSCrop", "-sOutputFile=%stdout", "-c", prologue.c_str(), input.c_str(), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    pid_t interpreter = -1;
    const bool started
        = ::posix_spawnp(&interpreter, "gs", &actions, nullptr, const_cast<char* const*>(argv), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    ::close(copy);
    QByteArray ppm;
    if (started) {
        // No more than the picture's pixels and a header.
        const qint64 most = width * height * 3 + 4096;
        char buffer[1 << 16];
        for (;;) {
            const ssize_t got = ::read(out[0], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            if (ppm.size() + got > most) {
                ::kill(interpreter, SIGKILL);
                ppm.clear();
                break;
            }
            ppm.append(buffer, got);
        }
        int status = 0;
        while (::waitpid(interpreter, &status, 0) < 0 && errno == EINTR) {
        }
        // An interpreter that used up its processor time used up the read's:
        // the reader ends as it ends on its own allowance, which leaves the
        // mark that tells the program so.
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGXCPU)
            ::raise(SIGXCPU);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            ppm.clear();
    }
    ::close(out[0]);
    return ppm;
}

// Whether the library's pixels of a picture are the inverse of what every
// writer of its format means: it takes the set bits of a PCX of one bit and
// one plane for black, though they are white. A DCX's first page is where
// the first entry of its page table says.
bool InvertedByLibrary(const QString& coder, const QByteArray& file)
{
    qint64 page = 0;
    if (coder == QLatin1String("DCX"))
        page = file.size() >= 8 ? qFromLittleEndian<quint32>(file.constData() + 4) : -1;
    else if (coder != QLatin1String("PCX"))
        return false;
    return page >= 0 && page <= file.size() - 66 && file[page + 3] == 1 && file[page + 65] == 1;
}

// A run-length Sun raster (type 2) as the standard type (1) of the same
// pixels, which the library reads right: it takes a run-length one's
// colours for red first, though they come blue first as in the standard
// type, and unpacks its rows without the byte that pads each to whole 16-bit
// words, so that it stops short of the end of the last. No more is unpacked
// than the rows of the header's size take; any other file, or one of more
// pixels than the bound, is left as it is.
QByteArray UnpackedSunRaster(const QByteArray& file)
{
    if (file.size() < 32)
        return file;
    const auto* p = reinterpret_cast<const uchar*>(file.constData());
    const qint64 width = qFromBigEndian<quint32>(p + 4), height = qFromBigEndian<quint32>(p + 8);
    const qint64 depth = qFromBigEndian<quint32>(p + 12), type = qFromBigEndian<quint32>(p + 20);
    const qint64 start = 32 + qint64(qFromBigEndian<quint32>(p + 28));
    if (type != 2 || start > file.size() || !PictureWithinBound(width, height)
        || (depth != 1 && depth != 8 && depth != 24 && depth != 32))
        return file;
    // Rows of whole 16-bit words.
    const qint64 size = (width * depth + 15) / 16 * 2 * height;
    QByteArray unpacked = file.left(start);
    unpacked.reserve(start + size);
    for (qint64 at = start; at < file.size() && unpacked.size() - start < size;) {
        const char byte = char(p[at++]);
        if (uchar(byte) != 0x80 || at == file.size()) {
            unpacked += byte;
            continue;
        }
        const int count = p[at++];
        if (count == 0) {
            unpacked += byte;
        } else if (at < file.size()) {
            unpacked.append(std::min<qint64>(count + 1, size - (unpacked.size() - start)), char(p[at++]));
        }
    }
    qToBigEndian<quint32>(quint32(unpacked.size() - start), unpacked.data() + 16);
    qToBigEndian<quint32>(1, unpacked.data() + 20);
    return unpacked;
}

} // namespace

bool WritePicture(const QString& path, const QString& coder, CDbTableStreamWriter& out, QString& error)
{
    error = QStringLiteral("The picture '%1' cannot be read.").arg(path);
    if (!IsTopCoder(coder))
        return false;
    const QByteArray bytes = ReadPictureFile(path);
    if (bytes.isEmpty())
        return false;

    // The library's and its interpreter's temporary files go to a folder of
    // this run, removed at its end. The interpreter, even in its safe mode,
    // reads, writes and deletes files in its temporary folder: that is this
    // one, where only the library's own files for this picture lie.
    QTemporaryDir temp(QDir::tempPath() + QStringLiteral("/quorvane-picture-XXXXXX"));
    if (!temp.isValid())
        return false;
    const QByteArray folder = QFile::encodeName(temp.path());
    for (const char* name : { "MAGICK_TEMPORARY_PATH", "MAGICK_TMPDIR", "TMPDIR", "TMP", "TEMP" })
        qputenv(name, folder);
    // The resource policy is read as the library starts, from a folder of its
    // own that is gone before anything is decoded: nothing the interpreter
    // writes in the temporary folder is ever read as the library's
    // configuration.
    QTemporaryDir configuration(temp.filePath(QStringLiteral("configuration-XXXXXX")));
    QFile policyFile(configuration.filePath(QStringLiteral("policy.xml")));
    if (!configuration.isValid() || !policyFile.open(QIODevice::WriteOnly) || policyFile.write(ResourcePolicy()) < 0)
        return false;
    policyFile.close();
    qputenv("MAGICK_CONFIGURE_PATH", QFile::encodeName(configuration.path()));
    MagickCore::SetMagickMemoryMethods(AcquireLibraryMemory, ResizeLibraryMemory, FreeLibraryMemory);
    MagickCore::SetMagickAlignedMemoryMethods(AcquireLibraryAlignedMemory, FreeLibraryMemory);
    Magick::InitializeMagick(nullptr);
    qunsetenv("MAGICK_CONFIGURE_PATH");
    configuration.remove();
    MagickCore::ExceptionInfo* exception = MagickCore::AcquireExceptionInfo();
    const bool policed = MagickCore::SetMagickSecurityPolicy(kPolicy, exception) != MagickCore::MagickFalse;
    MagickCore::DestroyExceptionInfo(exception);
    if (!policed)
        return false;
    LimitLibrary();

    const std::string magick = coder.toStdString();
    try {
        // The size comes from the header, before a pixel is decoded.
        qint64 width = 0, height = 0;
        PostScriptBox box;
        const bool postScript = coder == QLatin1String("EPS") || coder == QLatin1String("EPT");
        if (postScript && !FindPostScriptBox(bytes, box))
            return false;
        const Magick::Blob blob = postScript        ? Magick::Blob()
            : coder == QLatin1String("SUN") ? LibraryBlob(UnpackedSunRaster(bytes))
                                            : LibraryBlob(bytes);
        if (postScript) {
            width = qint64(std::ceil(box.x2)) - qint64(std::floor(box.x1));
            height = qint64(std::ceil(box.y2)) - qint64(std::floor(box.y1));
        } else {
            Magick::Image header;
            header.quiet(true);
            header.magick(magick);
            // The first picture's header alone: the PCX reader, asked for
            // all of them, unpacks each picture's bytes to ping it.
            if (coder != QLatin1String("PCD")) {
                header.subImage(0);
                header.subRange(1);
            }
            header.ping(blob);
            width = qint64(header.columns());
            height = qint64(header.rows());
        }
        if (width > 0 && height > 0 && !PictureWithinBound(width, height)) {
            error = PictureTooLargeError();
            return false;
        }

        // Warnings (a damaged but readable file) are no failure: quiet.
        Magick::Image image;
        image.quiet(true);
        // The first picture of a file of several; Photo CD's scene is its
        // resolution instead, whose default is the base image.
        if (coder != QLatin1String("PCD")) {
            image.subImage(0);
            image.subRange(1);
        }
        if (!postScript) {
            image.magick(magick);
            image.read(blob);
        } else {
            // The PostScript of a picture with a preview is its PostScript
            // part; a picture whose PostScript draws nothing shows its
            // preview, where it has one, as the library shows it.
            const QByteArray boxed = WithBoxAmongFirstComments(bytes, box);
            const bool preview = coder == QLatin1String("EPT");
            const QByteArray drawn = DrawPostScript(preview ? PreviewFilePart(boxed, 4) : boxed, box, width, height);
            const QByteArray tiff = preview && drawn.isEmpty() ? PreviewFilePart(bytes, 20) : QByteArray();
            if (drawn.isEmpty() && tiff.isEmpty())
                return false;
            image.magick(drawn.isEmpty() ? "TIFF" : "PPM");
            image.read(LibraryBlob(drawn.isEmpty() ? tiff : drawn));
        }
        // An interpreter that fails leaves the picture without pixels: that
        // picture cannot be read, whatever its size.
        if (image.columns() == 0 || image.rows() == 0)
            return false;
        if (!PictureWithinBound(qint64(image.columns()), qint64(image.rows()))) {
            error = PictureTooLargeError();
            return false;
        }
        // Photo CD's pictures come in its luminance and chrominance, a
        // Photoshop picture may be in CMYK: the pixels go out as sRGB.
        image.colorSpace(MagickCore::sRGBColorspace);
        // Transparency has no meaning on a label: it lies on white.
        image.backgroundColor(Magick::Color("white"));
        image.alphaChannel(MagickCore::RemoveAlphaChannel);
        const size_t w = image.columns(), h = image.rows();
        const size_t rgbBytes = w * h * 3;
        const std::unique_ptr<uchar, FreeBlock> rgb(static_cast<uchar*>(InHugePages(rgbBytes, 64)));
        if (!rgb)
            return false;
        image.write(0, 0, w, h, "RGB", Magick::CharPixel, rgb.get());
        if (InvertedByLibrary(coder, bytes))
            std::for_each(rgb.get(), rgb.get() + rgbBytes, [](uchar& value) { value = uchar(255 - value); });
        out.Picture(int(w), int(h), rgb.get());
    } catch (const Magick::ErrorResourceLimit&) {
        error = PictureTooLargeError();
        return false;
    } catch (const Magick::Exception& e) {
        // The library's pixel cache refuses a side beyond its limit so, and
        // pixels beyond its memory (a PICT drawing far larger than its frame).
        const std::string_view what(e.what());
        if (what.find("exceeds limit") != std::string_view::npos
            || what.find("cache resources exhausted") != std::string_view::npos)
            error = PictureTooLargeError();
        return false;
    } catch (const std::exception&) {
        return false;
    }
    return out.IsGood();
}
