#pragma once

#include <QPoint>
#include <QSize>
#include <QString>

#include <array>
#include <memory>
#include <vector>

#include "barcode/BarcodeStyle.h"
#include "barcode/EanAddOn.h"
#include "barcode/SymbologyTable.h"
#include "model/Box.h"
#include "model/Element.h"
#include "model/TextBase.h"
#include "platform/Bitmap.h"

class QPainter;
class CUccEanData;
struct ModuleGridEncoder;

// Module-width indexes of a pattern entry: bars 0-3, spaces 4-7.
enum ModuleIndex : quint8 {
    kNarrowBar = 0,
    kWideBar = 2,
    kDoubleWideBar = 3,
    kNarrowSpace = 4,
    kWideSpace = 6,
};

// The tallest bar a label holds, in tenths of a millimetre: no printer takes a
// bar taller than 32000 dots, which is 4 m at the lowest resolution.
inline constexpr int kMaxBarHeight = 40000;
// The widest module of a symbol, in mils: an inch, as a style's X dimension.
// A wider one would not fit a label, and its count of dots must fit an int.
inline constexpr double kMaxModuleMils = 1000.0;

// The base of every barcode element: symbology, style, bars and human-readable
// text. A symbology class supplies its validation and check characters
// (ValidateAndFormat) and its module pattern (EncodePattern); the base turns
// the pattern into a bitmap at printer resolution, one pixel per dot, so that
// the designer shows exactly the bar widths the printer produces.
//
// What a build makes (pattern, layout, bars) is derived from the element's
// data and settings and made when something reads it, through MakeCurrent: a
// new element and one just read wait for their first reader, and a build lays
// the symbol out (what the printer's own field and the element's bounds need)
// while the bars' pixels are painted only when something draws them. A print
// run that hands the printer its own barcode field then never paints a bar.
class CBarcode : public CElement {
    QV_DECLARE_SERIAL(CBarcode)
public:
    CBarcode();
    CBarcode(const CBarcode& other);
    CBarcode& operator=(const CBarcode& other);
    ~CBarcode() override;

    CElement* Clone() const override { return new CBarcode(*this); }
    void Serialize(CArchive& ar) override;
    int GetKind() const override { return kKindBarcode; }
    QString GetKindName() const override { return QStringLiteral("Barcode"); }
    int GetContextMenuId() const override { return 189; }
    int GetSerializeCount() const override { return 5; }

    void BeginCreate(CView* view, int x, int y) override;
    void RecalcBounds(CView* view) override;
    void Draw(CDC& dc, const CRect& clip) override;
    bool Print(int pass, int option) override;
    void ApplyTrackRect(CView* view) override;
    void Rotate(CView* view) override;
    void RotateAbout(CView* view, int x, int y) override;
    bool HasHandle(int handle) const override;
    void SetInputValue(const QString& value, int sourceKind, const QString& sourceName, int flag) override;
    void EnterPrintMode() override;
    bool PrepareLabel() override;
    void LeavePrintMode() override;
    void RenderForPrinter(CView* view) override;
    void ApplyProperties() override;
    QString GetValue() const override { return m_data; }
    QString GetDesignValue() const override { return m_designValue; }
    // The GS1 data variable that feeds the element, or none.
    CUccEanData* GetUccEanData() const;

    // The index of the element's row in the symbology table, -1 for none.
    virtual int GetSymbologyRow() const { return m_symbology ? m_symbology->id : -1; }
    const tagSYMBOLOGYINFO* GetSymbology() const;

    // The barcode's own operations. Build lays the symbol out for the current
    // data; the pattern symbologies leave their bars to be painted on demand.
    virtual void Build();
    virtual void RenderBars();
    virtual void RenderInvalidData();
    virtual void LayoutHumanReadable();
    virtual bool ValidateAndFormat() { return false; }
    virtual void EncodePattern() {}
    virtual void DrawPreview(CDC& dc, const CRect& target);
    virtual void BuildFrame() {}
    virtual void AdjustPrintOrigin(QPoint*) {}
    virtual void RenderPrintBitmap(CBitmap&) {}
    // What the printer's own two-dimensional fields take of a symbol printed
    // that way (PDF417, Data Matrix); the symbol classes fill it and answer
    // true, the rest answer false.
    struct PrintFieldParams {
        int moduleSize = 0;    // 1e-5 inch
        int rowHeight = 0;      // PDF417: the height of a row in modules
        int securityLevel = 0;  // PDF417
        int dataColumns = 0;    // PDF417
        bool truncated = false; // PDF417: compact, without the right row indicators
        int eccType = 0;        // Data Matrix: 0, 3, 6, 8, 12 or 26
        int formatValue = 0;    // Data Matrix
        int rows = 0;           // rows asked for; 0 (PDF417: below 3) for the smallest
        int columns = 0;        // Data Matrix
    };
    virtual bool GetPrintFieldParams(PrintFieldParams&) const { return false; }

    // The element string a symbology that carries AIs encodes from the
    // element's own data (not fed by GS1 data), FNC1 written GS (0x1D), as a
    // reader of the symbol takes it; parentheses tells whether AIs in
    // parentheses mark themselves there. False for the other symbologies.
    virtual bool OwnGs1ElementString(QString*, bool* /*parentheses*/) const { return false; }
    // The AI the prefix ends with when it names AIs and nothing of the last
    // one's field: the AI a source's value is the field of.
    QString AiOpenedText() const;

    // Shared operations of the symbology classes.
    void CalcModuleWidths();
    // An X dimension (inches) in whole dots at a resolution. The designer's
    // narrow bar and the printer's narrow module both come from here, so
    // that the printed symbol is as wide as the one the canvas shows.
    static int XDimensionDots(float xDimension, int dpi);
    // The element list's entry after a new printer model or a label load.
    void RecalcModuleWidths() { CalcModuleWidths(); }
    void Rebuild();
    static int GetPrinterDpi();
    // The resolution to render at: the printer model's, or a common one
    // before any model is chosen, so that the designer still shows the symbol.
    static int GetPrinterDpiOrFallback();
    int GetTotalHeightDots() const;
    int GetTotalWidthDots();
    // The quiet zones and the pattern at the module widths calculated last.
    int PatternWidthDots() const;
    void CalcBitmapRect();
    void ScaleHumanReadableFont(double points);
    // Paints the pattern entries first to first + count from (x, y) into a
    // grey-level image of white spaces, a bar barHeight rows tall; parity 0
    // starts with a bar. Answers x after the last entry.
    int PaintPatternRun(QImage& image, int barHeight, int x, int y, int first, int count, int parity) const;
    void RotateAddOnAndBitmap();
    // Mils to the nearest whole number of printer dots, at least one dot and
    // no more than kMaxModuleMils allows; a width that is no number is one dot.
    static double SnapToDots(double thousandths);
    static int SnapModuleWidth(int hundredThousandths);
    static int DecodeEscapes(QString& text);

    bool UsesStyle(const QString& styleName) const
    {
        return m_styleName.compare(styleName, Qt::CaseInsensitive) == 0;
    }
    // Brings what a build makes up to the element's data and settings: built
    // when a change or a read left it stale, and with its bars painted when
    // withBars asks for them. Whatever reads the pattern, the layout, the bars
    // or the validity goes through here (the accessors below do).
    void MakeCurrent(bool withBars = false);
    // Whether the build could not encode the data and shows the placeholder.
    bool IsInvalid() const
    {
        Current(false);
        return m_invalid;
    }
    // The symbol as drawn, its bars painted.
    const CBitmap& GetBars() const
    {
        Current(true);
        return m_bitmap;
    }
    const QImage& GetSymbolImage() const { return GetBars().Image(); }
    const CTextBase& GetTextRun(int i) const
    {
        Current(false);
        TextCurrent();
        return m_textRuns[size_t(i)];
    }
    // The bitmap for the bars, width by height dots: made when the build
    // paints, only sized when it lays out. Answers whether to paint into it.
    bool CreateBarsBitmap(int width, int height, int bitsPerPixel);
    // Whether the build left the bars' painting for later (their size holds).
    bool DefersBars() const { return m_barsDeferred; }

    // The EAN/UPC supplement. The property page's choice: drops the add-on
    // and, for 2 or 5 digits, attaches a new one (the page then applies the
    // properties so that the element rebuilds). FALSE for other counts and for
    // symbologies that carry no add-on.
    bool SetAddOn(int digits);
    bool CanCarryAddOn() const;
    const CEanAddOn* GetAddOn() const { return m_addOn.get(); }
    // 0 without an add-on.
    int GetAddOnDigits() const { return m_addOn ? m_addOn->GetDigitCount() : 0; }

    const tagSYMBOLOGYINFO* m_symbology = nullptr;
    QString m_data;
    QString m_encoded;
    QString m_dataPart;
    QString m_checkChars;
    QString m_designValue;
    std::vector<quint16> m_quietZones;
    std::vector<quint16> m_moduleWidths;
    std::vector<quint8> m_pattern;
    int m_barHeight = 0; // at most kMaxBarHeight
    QPoint m_barOrigin{0, 0};
    CRect m_barRect;
    CBitmap m_bitmap;
    QString m_humanReadable;
    std::array<CTextBase, 4> m_textRuns;
    CRect m_textRect;
    int m_textAlign = 0;
    int m_textPosition = 0;
    tagBARCODESTYLE* m_style = nullptr;
    QString m_styleName;
    bool m_checkDigit = false;
    bool m_showText = false;
    std::unique_ptr<CEanAddOn> m_addOn;
    std::unique_ptr<CBox> m_frameBox;

protected:
    // An element fed from a GS1 data variable shows the variable's preview.
    void ShowUccEanPreview();
    // The element's GS1 data variable ends its print run with it.
    void EndUccEanPrint();
    // For symbols built outside the pattern pipeline: whether PrepareLabel
    // refuses the element's current bitmap.
    void SetInvalid(bool invalid) { m_invalid = invalid; }
    // The framed notice of a two-dimensional symbol: 1.5 by 0.75 inch at the
    // printer's resolution, scaled down to fit a smaller label as it stands
    // turned, the text centred below the middle, turned by the rotation. The
    // text runs are left as they are.
    void Render2DPlaceholder(const QString& text);
    // Draws a two-dimensional symbol from its encoder's module grid at
    // moduleDots a module across and rowDots a row down (TwoDSymbol.cpp).
    // False when the data were refused or memory ran out: the symbol then
    // shows its invalid-data notice.
    bool BuildModuleGrid(const ModuleGridEncoder& encoder, int moduleDots, int rowDots, quint8 ink);
    // Steps of every symbology constructor: row, preferences or row defaults,
    // sample data, style and text alignment; the caller then defers the build
    // to the element's first reader (CalcAndDeferBuild).
    void InitSymbology(int id, const QString& sampleData);
    void CalcAndDeferBuild()
    {
        CalcModuleWidths();
        MarkStale();
    }
    // What a build makes no longer fits the element: the next reader builds.
    void MarkStale() { m_stale = true; }
    // Every build begins here: what it makes will fit the element.
    void BeginBuild()
    {
        m_stale = false;
        m_barsDeferred = false;
    }
    // Appends one entry per bar or space, alternating from a bar.
    void AppendPattern(std::initializer_list<quint8> entries);
    void AppendPattern(quint8 entry) { m_pattern.push_back(entry); }
    // Appends a narrow or wide element; bar or space by its position.
    void AppendTwoWidth(bool wide)
    {
        const bool bar = m_pattern.size() % 2 == 0;
        m_pattern.push_back(bar ? (wide ? kWideBar : kNarrowBar) : (wide ? kWideSpace : kNarrowSpace));
    }
    // Appends count elements from the bits of a table entry, most significant
    // first, a set bit being wide.
    void AppendTwoWidthBits(unsigned bits, int count)
    {
        for (int i = count - 1; i >= 0; --i)
            AppendTwoWidth((bits >> i) & 1);
    }

private:
    // Whether the element string that the symbol would encode is as GS1
    // defines it, every AI and field of it; else the message that names the
    // AI, the barcode, the value and where to correct it.
    bool Gs1FieldsFit();
    void CopyFrom(const CBarcode& other);
    void OffsetAll(CView* view, int dx, int dy);
    quint8 BarOrSpaceGrey() const;
    // The bars' size in dots as the element shows them (turned).
    QSize BarsDots() const;
    // What is built is derived state: reading it makes it current.
    void Current(bool withBars) const { const_cast<CBarcode*>(this)->MakeCurrent(withBars); }
    // Gives the human-readable run the text a print run's layout left waiting.
    void TextCurrent() const;

    bool m_invalid = false;
    // Nothing built fits the element's data and settings yet.
    bool m_stale = false;
    // The last build laid the symbol out without painting its bars.
    bool m_barsDeferred = false;
    // Set while a build paints the bars too.
    bool m_paintBars = false;
    // In a print run whose printer draws the human-readable line, a build
    // places the line without giving its run the text (and the glyph widths
    // that drawing needs); the run takes it when something reads it.
    bool m_textWaits = false;
    // The run's font as the last full layout of this print run scaled and
    // turned it, for the style and rotation kept here: a later layout with
    // the same ones measures the text with it as it stands.
    bool m_printFontReady = false;
    const tagBARCODESTYLE* m_printFontStyle = nullptr;
    int m_printFontRotation = 0;
    // Places the human-readable line of w by h (tenths) at the bars.
    void PlaceHumanReadable(int w, int h);
    // The size of the bars' bitmap, turned, while its painting is deferred.
    QSize m_barsDots;
};
