// The label file: read as the program opens it; a label that reads is written
// and must read again, then it is laid out, drawn, turned, taken in and out of
// print mode and written back.
#include <QImage>
#include <QPainter>

#include <cstdlib>

#include "fuzz/FuzzSupport.h"
#include "model/ElementList.h"
#include "model/SignData.h"
#include "platform/Archive.h"
#include "platform/DC.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    InitializeProgram(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = WriteInput(data, size, QStringLiteral("label.labz"));
    {
        CSignData doc;
        if (doc.OnOpenDocument(path)) {
            // What opens saves so that it opens again.
            CArchive saved;
            doc.Serialize(saved);
            const QByteArray& bytes = saved.Buffer();
            const QString again = WriteInput(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()),
                QStringLiteral("saved.labz"));
            if (!doc.OnOpenDocument(again))
                abort();
            QImage image(64, 64, QImage::Format_RGB32);
            image.fill(Qt::white);
            {
                QPainter painter(&image);
                CDC dc(&painter);
                const CRect all(-kMaxLabelExtent, -kMaxLabelExtent, kMaxLabelExtent, kMaxLabelExtent);
                g_ElementList.DrawElements(dc, all);
                g_ElementList.EnterPrintMode();
                g_ElementList.PrepareLabel();
                g_ElementList.AdvanceLabel();
                g_ElementList.LeavePrintMode();
                g_ElementList.RotateAll(nullptr);
                g_ElementList.DrawElements(dc, all);
            }
            g_ElementList.GetPrintedBounds();
            g_ElementList.HitTest(0, 0);
            CArchive out;
            doc.Serialize(out);
        }
        doc.DeleteContents();
    }
    ResetProgramState();
    return 0;
}
