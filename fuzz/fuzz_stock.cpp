// The operator's stock file: every stock it yields is selected and measured,
// and the file the program writes back reads as the same stocks.
#include <QFile>

#include <cstdio>

#include "fuzz/FuzzSupport.h"
#include "model/Paper.h"

namespace {
// What the stock file keeps of an operator's stock: the orientation only with
// a picture, the feed only with a variable length, which is written as 1.
QStringList Kept()
{
    QStringList out;
    for (const QString& category : g_Paper.GetCategories())
        for (const QString& name : g_Paper.GetNames(category)) {
            tagPAPERINFO s;
            g_Paper.GetInfo(name, s);
            if (s.factory)
                continue;
            QStringList fields = { s.category, s.name, s.backgroundImage };
            for (int v : { s.type, s.cornerRadius, s.leftMargin, s.width, s.columns, s.horizontalPitch, s.height,
                     s.gapType, s.gapSize, s.gapOffset, s.backgroundImage.isEmpty() ? 0 : s.backgroundOrientation,
                     s.variableLength ? 1 : 0, s.variableLength ? s.additionalFeed : 0 })
                fields << QString::number(v);
            out << fields.join(QLatin1Char('|'));
        }
    out.sort();
    return out;
}
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    InitializeProgram(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QFile file(CPaper::UserStockFilePath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    file.close();
    g_Paper.RemoveAll();
    g_Paper.LoadAndSelect(QStringLiteral("100 x 80"));
    for (const QString& category : g_Paper.GetCategories())
        for (const QString& name : g_Paper.GetNames(category)) {
            g_Paper.Select(name);
            g_Paper.GetMediaWidth();
            g_Paper.GetOrientedHeight();
            g_Paper.FormatWidth();
            CRect printable;
            g_Paper.GetPrintableRect(printable);
        }
    const QStringList read = Kept();
    g_Paper.SaveUserStock();
    g_Paper.RemoveAll();
    g_Paper.LoadAndSelect(QStringLiteral("100 x 80"));
    const QStringList back = Kept();
    if (back != read)
        std::fprintf(stderr, "read:\n%s\nback:\n%s\n", read.join(QLatin1Char('\n')).toUtf8().toPercentEncoding(" |:,\n").constData(),
                     back.join(QLatin1Char('\n')).toUtf8().toPercentEncoding(" |:,\n").constData());
    Require(back == read, "the operator's stocks read back as they were written");
    QFile::remove(CPaper::UserStockFilePath());
    ResetProgramState();
    return 0;
}
