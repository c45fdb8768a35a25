#pragma once

#include <QDateTime>
#include <QList>
#include <QPoint>
#include <QString>

#include "model/Element.h"
#include "platform/Bitmap.h"
#include "platform/PictureWork.h"

// A picture on the label: a picture file reduced to one bit per pixel with a
// dithering method, inverted where asked, placed by an origin and a
// rectangle, turned in quarter turns about the origin and stretched to the
// rectangle; white is left transparent on the canvas. A picture can take its
// file name from a data source when it prints; such a picture is fitted into
// the designed rectangle by the fit mode and the alignments.
// While one lives, a picture element that loads this file takes the picture
// that a chooser read instead of reading the file again. The print pane needs
// it: the chosen path goes to the elements through the data graph, which
// carries only text.
class CChosenPicture
{
public:
    CChosenPicture(const QString& localPath, const CBitmap& picture);
    ~CChosenPicture();
    CChosenPicture(const CChosenPicture&) = delete;
    CChosenPicture& operator=(const CChosenPicture&) = delete;
    // The picture offered for the file, or none.
    static const CBitmap* For(const QString& localPath);

private:
    QString m_path;
    const CBitmap& m_picture;
    CChosenPicture* m_outer;
};

class CImage : public CElement
{
    QV_DECLARE_SERIAL(CImage)
public:
    // Dithering methods: 0 none (a plain threshold), 1 to 8 the methods of the
    // property form's list.
    static constexpr int kDitherNone = 0;
    static constexpr int kDitherLast = 8;

    CImage();
    CImage(const CImage& other);
    CImage& operator=(const CImage& other);
    ~CImage() override = default;

    CElement* Clone() const override { return new CImage(*this); }
    void Serialize(CArchive& ar) override;

    // Overrides of the element.
    void BeginCreate(CView* view, int x, int y) override;
    void RecalcBounds(CView* view) override;
    void Draw(CDC& dc, const CRect& clip) override;
    bool Print(int pass, int option) override;
    bool KeepsAspectRatio() const override { return m_keepAspect != 0; }
    void ApplyTrackRect(CView* view) override;
    void ApplyProperties() override;
    void Rotate(CView* view) override;
    void RotateAbout(CView* view, int x, int y) override;
    bool HasHandle(int handle) const override;
    int GetKind() const override { return kKindPicture; }
    QString GetKindName() const override { return QStringLiteral("Picture"); }
    void SetInputValue(const QString& value, int sourceKind, const QString& sourceName, int flag) override;
    void EnterPrintMode() override;
    bool PrepareLabel() override;
    void LeavePrintMode() override;
    void ReleaseResources() override;
    void RestoreResources(CView* view) override;
    QString GetValue() const override { return m_path; }
    QString GetDesignValue() const override { return m_designPath; }

    // Own operations.
    // Loads the file (any stored or local form) keeping its bits per pixel,
    // with the dithering method unless it is -1; unless raw, the post-load
    // steps follow. A failure is reported (unless report is off, as for the
    // choosers' previews) and leaves the path as it was. read, when it holds
    // a picture, is the file as a chooser already read it, taken instead of
    // reading the file again.
    bool LoadFromFile(CView* view, const QString& path, int ditherMethod, bool raw, bool report = true,
        const CBitmap* read = nullptr);
    void ReloadFromFile(const CBitmap* read = nullptr);
    // The largest rectangle of the picture's own proportions inside rect, centred.
    void FitToRect(CView* view, const CRect& rect);
    void UpdateTransparency();
    bool SetDitherMethod(int method);
    void SetNonPrintingPalette(bool noPrint);
    // Turns the picture by hundredths of a degree and rebuilds the rectangle
    // at the origin; false when the turn failed (it is reported).
    bool RotateAndResize(CView* view, int hundredths);
    // The picture's own size on the label at the origin: one pixel per dot of
    // the current printer model.
    CRect GetNaturalRect() const;
    void ClampToLabel(CRect& rect) const;
    // Moves a rectangle whose top-left is at the origin so that the origin is
    // its corner for the rotation.
    void PlaceByRotation(CRect& rect) const;
    // The print rectangle of a picture whose natural rectangle is natural.
    CRect CalcPrintRect(const CRect& natural) const;
    // One message box for a failing imaging step; name is the file concerned.
    // Within a work of pictures (PictureWork.h) the step is left to the
    // work's one message instead, a picture its Cancel left unread too; a
    // Cancel outside a work is reported to no one.
    static void ReportImagingError(int result, const QString& name);
    // The one message of a work's pictures that could not be read: the
    // message of each kind of failure, with the files it concerns.
    static void ReportUnreadablePictures(const QList<CPictureWork::Unreadable>& files);

    const CBitmap& GetBitmap() const { return m_bitmap; }
    CBitmap& GetBitmap() { return m_bitmap; }

    // Fields in the order of the design, public to the property forms and the
    // printer object that read and set them.
    QString m_path;
    QString m_designPath;
    CBitmap m_bitmap;
    QPoint m_origin { 0, 0 };
    CRect m_rect;
    int m_ditherMethod = kDitherNone;
    int m_invert = 0;
    int m_transparentWhite = 1;
    CRect m_designRect;
    int m_fitMode = 0; // 0 natural size, 1 the designed rectangle, 2 shrunk to fit, 3 scaled to fit
    int m_horzAlign = 0; // 0 start, 1 centre, 2 end
    int m_vertAlign = 0;
    int m_keepAspect = 1;
    // The file a data value named that did not load; the label is not printed without it.
    QString m_failedPath;

protected:
    // The rectangle a picture of that size (its own, upright) takes.
    using RectFor = std::function<CRect(QSize natural)>;
    // Loads the path into the bitmap as stored (or takes read, the file as
    // already read, when it holds a picture); the imaging result. With
    // rectFor, the picture is kept at no more pixels than the rectangle it
    // takes prints at the printer's highest resolution, and counts against
    // its work's pixels (PictureWork.h); natural receives its own size.
    int LoadBitmap(
        const QString& path, const CBitmap* read = nullptr, const RectFor& rectFor = {}, QSize* natural = nullptr);
    // Reduction, the loader's fix-up and the grey palette of a non-printing picture.
    bool PostLoad();
    // Print mode's load of a file, with the post-load steps: the picture as
    // this element reduced it the last times it took that file (the design
    // path and the last data value), while the file has the same name, size
    // and time of change and the reduction and the pixels kept are the same;
    // else the file is read. rectFor gives the rectangle the picture takes,
    // natural receives its own size. False when the read failed (result its
    // imaging result, still to be reported) or the reduction did (result
    // kLoadOk, reported).
    bool LoadReducedForPrintMode(const QString& path, const RectFor& rectFor, int& result, QSize& natural);

private:
    // The pixels a picture upright (before its turn) need keep to print the
    // rectangle at the printer's highest resolution.
    QSize PixelsFor(const CRect& rect) const;
    // The natural rectangle of a picture of that size, upright before the
    // element's turn.
    CRect NaturalRectOf(QSize natural) const;
    // After the rectangle grew: a picture kept at fewer pixels than its file
    // holds is read again when the rectangle prints more than it holds. A
    // read that fails leaves the picture as it was.
    void KeepPixelsForRect();

    struct CReducedRead {
        QString path;
        qint64 size = -1;
        QDateTime modified;
        int ditherMethod = 0;
        bool noPrint = false;
        QSize natural;
        CBitmap bitmap;
    };
    // The bitmap holds fewer pixels than its file: it was kept at what its
    // rectangle prints.
    bool m_keptFewer = false;
    // The newest first; not copied with the element.
    QList<CReducedRead> m_reducedReads;
};
