/*
 * Loads printer models from a text file whose first line gives their count and whose following
 * lines come in groups of twelve, one group per model. One LineReader carries the file position
 * through all the groups, so they must be read in order, and nothing marks where a group begins.
 * ReadModel turns a group into a record and checks it, and ReadPrinterDefinitions adds it to the
 * caller's list.
 */
#include "printing/PrinterData.h"

#include <QFile>

#include "platform/Ansi.h"
#include "platform/LocalPath.h"

namespace {

// An integer as the C library's atoi reads it: leading blanks, a sign, the
// leading digits; 0 when there are none.
int PrinterAtoI(const QString& text, int from = 0)
{
    int i = from;
    while (i < text.size() && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    qint64 value = 0;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
        value = value * 10 + (text[i].unicode() - '0');
        // Pinned just past the int range, so that a long run of digits cannot overflow the 64-bit
        // sum. The return then gives 2147483647, or -2147483648 after a minus sign.
        if (value > 0x7fffffffLL)
            value = 0x7fffffffLL + 1;
        ++i;
    }
    return int(negative ? -value : std::min<qint64>(value, 0x7fffffffLL));
}

// A speed list: the line cut at every double quote; every non-empty piece
// other than a lone comma is an entry.
QStringList SpeedList(const QString& line)
{
    QStringList entries;
    // The line "2","3" is cut into an empty piece, 2, a comma, 3 and an empty piece, which leaves
    // two entries. A comma with a blank beside it would count as an entry.
    for (const QString& piece : line.split(QLatin1Char('"')))
        if (!piece.isEmpty() && piece != QLatin1String(","))
            entries << piece;
    return entries;
}

class LineReader {
public:
    explicit LineReader(QFile& file) : m_file(file) {}
    bool Next(QString& line)
    {
        if (m_file.atEnd())
            return false;
        QByteArray bytes = m_file.readLine();
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        line = FromAnsi(bytes);
        return true;
    }

private:
    QFile& m_file;
};

bool ReadModel(LineReader& reader, tagPRINTERDATA& model)
{
    QString line[12];
    for (QString& l : line)
        if (!reader.Next(l))
            return false;
    model.name = line[0];
    model.resolution = PrinterAtoI(line[1]);
    model.fontSet = PrinterAtoI(line[2]);
    model.maxPrintWidth = PrinterAtoI(line[3]);
    model.maxPrintLength = PrinterAtoI(line[4]);
    model.directThermalOnly = PrinterAtoI(line[5]);
    model.alignment = PrinterAtoI(line[6]) != 0;
    model.reserved = PrinterAtoI(line[7]);
    // Flags stand at every second character, so 33 of them end at index 64 and 9 at index 16. In
    // "1,0,1" flag 1 is read from index 2 and stops at the comma.
    if (line[8].size() < 65 || line[9].size() < 17)
        return false;
    for (int k = 0; k < 33; ++k)
        model.symbologyFlags[k] = PrinterAtoI(line[8], 2 * k);
    for (int k = 0; k < 9; ++k)
        model.fontFlags[k] = PrinterAtoI(line[9], 2 * k);
    model.speedNames = SpeedList(line[10]);
    model.speedCodes = SpeedList(line[11]);
    // The font set picks one of three size tables, and every length on the
    // label becomes dots through the resolution.
    return !model.speedNames.isEmpty() && model.speedNames.size() == model.speedCodes.size() && model.fontSet >= 0
        && model.fontSet < 3 && model.resolution > 0 && model.resolution <= kMaxModelResolution
        && model.maxPrintWidth >= 0 && model.maxPrintLength >= 0;
}

} // namespace

int ReadPrinterDefinitions(const QString& path, bool countOnly, PrinterModelMap& models, bool& ok)
{
    ok = false;
    QFile file;
    if (OpenRegularFile(path, CCheckedFile::kNoLimit, file, nullptr, FileLinks::Own) != FileRead::Read)
        return 0;
    LineReader reader(file);
    QString first;
    if (!reader.Next(first))
        return 0;
    const int count = PrinterAtoI(first);
    if (count < 1)
        return 0;
    if (countOnly) {
        ok = true;
        return count;
    }
    for (int i = 0; i < count; ++i) {
        auto model = std::make_unique<tagPRINTERDATA>();
        // ok is still false here, and the result is the announced count, not the number of models
        // read.
        if (!ReadModel(reader, *model))
            return count;
        const QString key = model->name;
        const bool known = std::any_of(models.begin(), models.end(), [&](const auto& e) { return e.first == key; });
        if (!known)
            models.emplace_back(key, std::move(model));
    }
    ok = true;
    return count;
}
