#pragma once

#include <QImage>
#include <QPoint>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "platform/Geometry.h"
#include "platform/Object.h"
#include "platform/Spooler.h"
#include "printing/PrinterData.h"
#include "printing/PrinterFont.h"
#include "printing/PrinterSettings.h"
#include "printing/ZPLCompressor.h"

class QWidget;
class CArcText;
class CBarcode;
class CBitmap;
class CBox;
class CImage;
class CLogFont;
class CLine;
class CRegion;
class CSignData;
class CSymbol;
class CText;

// The printer object without its printer language: the installed printer (a
// spooler queue) and its open handle, the printer models of "Printers.def"
// with the current one, the printer fonts, the 16 settings and the open raw job.
// Lengths handed to and from it are dots of the current model.
class CPrinterBase : public CObject {
    QV_DECLARE_SERIAL(CPrinterBase)
public:
    CPrinterBase();
    ~CPrinterBase() override;
    CPrinterBase(const CPrinterBase&) = delete;
    CPrinterBase& operator=(const CPrinterBase&) = delete;

    void Serialize(CArchive& ar) override;

    virtual int GetPrinterKind() const { return -1; }
    // The open printer, opening it when needed; none when that fails.
    Spooler::Printer* GetHandle();
    QString GetPrinterName() const { return m_printerName; }
    QString GetModelName() const { return m_model ? m_model->name : QString(); }
    int GetDpiX() const { return m_model ? m_model->resolution : 0; }
    int GetDpiY() const { return GetDpiX(); }
    int GetFontSetIndex() const { return m_model ? m_model->fontSet : 0; }
    int GetMaxPrintWidth() const { return m_model ? m_model->maxPrintWidth : 0; }
    virtual bool IsMediaLeftAligned() const { return m_model ? m_model->alignment : true; }
    int GetOrientation() const { return m_orientation; }
    bool SetOrientation(int orientation)
    {
        m_orientation = orientation;
        return true;
    }
    void GetPrintableRect(CRect& rect) const;
    QPoint GetPrintOrigin() const { return {0, 0}; }
    virtual bool IsPrintInverted() const { return false; }
    virtual bool IsMirrored() const { return false; }
    // Both require a current model.
    int IsSymbologySupported(int id) const { return m_model->symbologyFlags[id]; }
    int IsFontAvailable(int index) const { return m_model->fontFlags[index]; }
    tagPRINTERSETTINGS& GetSettings() { return m_settings; }
    const tagPRINTERSETTINGS& GetSettings() const { return m_settings; }
    // The current model, or the model of exactly that name (none when absent).
    const tagPRINTERDATA* FindModel() const { return m_model; }
    const tagPRINTERDATA* FindModel(const QString& name) const;
    const tagPRINTERDATA* GetModel() const { return m_model; }
    // Makes a model current that the caller keeps alive (a model of the map,
    // or one of the caller's own).
    void SetModel(const tagPRINTERDATA* model) { m_model = const_cast<tagPRINTERDATA*>(model); }
    const PrinterModelMap& GetModels() const { return m_models; }
    QString GetUpdateCheckResult() const { return m_updateCheckResult; }
    const std::vector<tagPRINTERFONT>& GetPrinterFonts() const { return m_printerFonts; }
    const std::vector<tagEXTRAFONT>& GetExtraFonts() const { return m_extraFonts; }
    // The first line of the printer font list of exactly this name.
    const tagEXTRAFONT* FindExtraFont(const QString& name) const;
    // The built-in fonts, then the installed fonts of "Fonts.def" in the data
    // folder; answers how many built-in screen faces are installed (9: all).
    int LoadFonts();

    // Makes sure an installed printer is named.
    virtual bool ChoosePrinter();
    bool IsPrinterInstalled(const QString& name) const;
    bool SetPrinterName(const QString& name);
    bool MatchInstalledPrinter(const QString& modelName, QString& printerName);
    // The printer choice dialog over parent; OK names the chosen printer.
    virtual bool SelectDriver(QWidget* parent = nullptr);
    virtual bool SelectModel(const QString& name);
    bool OpenPrinter();
    bool ClosePrinter();
    bool AskOutputFile(QString& path);

    bool IsJobOpen() const { return m_jobOpen != 0; }
    int GetLabelCount() const { return m_labelCount; }
    // The document of the next raw job: its name and the output file (empty:
    // the printer itself); the data type is always "RAW".
    void SetJobDocument(const QString& documentName, const QString& outputFile);
    // While set, documents to files are completed without a sync of their
    // own: the batch's owner syncs them all once (a run over records writes
    // a file a record).
    void SetFileSyncBatch(CSyncBatch* batch) { m_syncBatch = batch; }
    bool StartDocPrinter();
    bool EndDocPrinter();
    // Writes the text (in the printer's single-byte code page), with CR LF
    // when asked, in one write to the open document.
    bool WriteString(const QString& text, bool addLineEnd);
    bool WriteBytes(const char* data, qint64 size);
    bool WriteBytes(const QByteArray& bytes) { return WriteBytes(bytes.constData(), bytes.size()); }
    // Shows the spooler's text for the error, closes the printer and the job.
    // While the report is held, the first text is kept for the caller's own
    // message instead of shown.
    void ReportSystemError(int code);
    // A print run holds the report so that a run cut short ends with one
    // message of its own; releasing it forgets the kept text.
    void HoldErrorReport(bool hold);
    bool IsErrorReportHeld() const { return m_holdReport; }
    // The message the held report kept (63198 with the spooler's text); empty
    // when nothing failed.
    const QString& GetHeldError() const { return m_heldError; }
    // Only the message of ReportSystemError (63198 with the spooler's text).
    static void ShowSystemError(int code);
    // The spooler failed and no labels went out after the failure: what a
    // print run started to print one label ends with, so that whoever started
    // it learns that its last print did not reach the printer.
    bool LastOutputFailed() const { return m_lastOutputFailed; }
    // The operator cancelled the last print run and no label went out after
    // it, which is no failure of the printer: a print run started to print
    // one label ends so, and its report (how many labels went out, which
    // records did not) is kept for whoever started it.
    void NoteRunCancelled(const QString& report);
    bool LastRunCancelled() const { return m_lastRunCancelled; }
    // Whether a label went out since the program started (ResetPrintedAny).
    bool PrintedAny() const { return m_printedAny; }
    void ResetPrintedAny() { m_printedAny = false; }
    const QString& LastRunReport() const { return m_lastRunReport; }

    bool QueryFeature(int, int) const { return false; }
    // Default parameters of the PDF417 record (11 words) and the Data Matrix
    // record (5 words) for the current model's resolution; without a model
    // the record is left as it is.
    qint32* GetPDF417Defaults(qint32* record) const;
    qint32* GetDataMatrixDefaults(qint32* record) const;
    void StartUpdateCheck(QWidget*) {}
    virtual QString GetDocumentName() const { return QString(); }
    int LoadPrinterDefinitions(const QString& path, bool countOnly);

    // The installed printers, the spooler's last one first.
    static QStringList EnumInstalledPrinters();
    // Reads and drops the settings block of another printer family from an
    // older label file and returns the orientation stored behind it.
    static int ReadForeignPrinterBlock(int kind, CArchive& ar);

    // The dialogs the printer object shows: the printer choice and the output
    // file. The widget library installs them; without them both answer Cancel.
    using SelectDriverDialog = std::function<bool(QWidget* parent, QString& chosen)>;
    using OutputFileDialog = std::function<bool(QString& path)>;
    static void SetSelectDriverDialog(SelectDriverDialog dialog);
    static void SetOutputFileDialog(OutputFileDialog dialog);

protected:
    QString m_printerName;
    std::unique_ptr<Spooler::Printer> m_handle;
    tagPRINTERDATA* m_model = nullptr;
    PrinterModelMap m_models;
    tagPRINTERSETTINGS m_settings;
    std::vector<tagPRINTERFONT> m_printerFonts;
    QString m_docName;
    QString m_outputFile;
    QString m_dataType = QStringLiteral("RAW");
    CSyncBatch* m_syncBatch = nullptr;
    int m_jobOpen = 0;
    int m_labelCount = 0;
    int m_orientation = 1;
    bool m_toFile = false;
    bool m_holdReport = false;
    QString m_heldError;
    bool m_lastOutputFailed = false;
    bool m_lastRunCancelled = false;
    bool m_printedAny = false;
    QString m_lastRunReport;
    QString m_updateCheckResult;
    std::vector<tagEXTRAFONT> m_extraFonts;
};

// The ZPL printer: the one printer class of the program.
class CPrinter : public CPrinterBase {
    QV_DECLARE_SERIAL(CPrinter)
public:
    CPrinter() = default;

    int GetPrinterKind() const override { return 2; }
    QString GetDocumentName() const override { return QStringLiteral("Quorvane ZPL"); }
    bool IsMediaLeftAligned() const override { return m_model && m_model->alignment; }
    bool IsPrintInverted() const override { return m_settings.printDirection == 1; }
    bool IsMirrored() const override { return m_settings.mirrorImage != 0; }
    // Every model serves as the template for the chosen queue: the first one is taken.
    bool SelectModel(const QString& name) override;
    bool ConfigurePrinter(const QString& printerName, const tagPRINTERSETTINGS& settings);
    bool SettingsDiffer(const tagPRINTERSETTINGS& settings) const { return !(settings == m_settings); }
    void SetIssueMode(int choice, int cutInterval);

    // The "PrinterSettings" profile section, read at start-up and written at exit.
    bool LoadSettings();
    void SaveSettings();
    // The "Printers.def" of a printer maker folder under the data folder's
    // "Printers"; empty when it has none.
    QString SetCompany(const QString& company);
    QString GetCompany() const { return m_company; }

    // The printer part of the label file.
    void Serialize(CArchive& ar) override;
    // The set-up format that begins every job.
    bool WriteSetup();
    // Tenths of a millimetre to dots of the current model.
    QPoint ToDots(int x, int y) const;
    // A position on the label to dots on the media: after the stock's left
    // margin and the offset of the column the next label takes.
    QPoint ToLabelDots(int x, int y) const;

    // The label job: each job is recorded by the print log; on one-column
    // stock each label is a spooler document of its own, unless the job goes
    // to a file or is a batch, which are one document each.
    bool StartJob(const CSignData* document, const QString& outputFile);
    bool PrintLabel(const CSignData* document, int quantity, const QString& outputFile);
    bool WriteQuantity(int quantity, bool force);
    bool EndJob();
    // Drops the open job, as the operator's Cancel does: the document still
    // open is cancelled (nothing of it prints, its file is not written), what
    // went out before is logged and the job is closed. No message.
    void CancelJob();
    bool BeginBatch();
    bool EndBatch();
    // A row of labels across the stock is part-filled and waits for more.
    bool IsRowOpen() const;
    bool IsToFile() const { return m_toFile; }
    // Labels (each copy counted) whose spooler document ended well since the
    // count was reset: what really went out to the printer or the file.
    int GetLabelsOut() const { return m_labelsOut; }
    void ResetLabelsOut() { m_labelsOut = 0; }

    // Element output: each answers false only when writing to the job failed.
    bool PrintBox(const CBox& box, int pass, int option);
    bool PrintLine(const CLine& line, int pass, int option);
    bool PrintRegion(const CRegion& region, int pass, int option);
    bool PrintText(const CText& text, int pass, int option);
    // Symbols, arc texts and pictures print as graphics of their bitmaps,
    // which the graphics output writes.
    bool PrintSymbol(const CSymbol& symbol, int pass, int option);
    bool PrintArcText(const CArcText& arcText, int pass, int option);
    bool PrintImage(const CImage& image, int pass, int option);
    // One line of a text in a printer-resident font: its text and the top-left
    // corner of its line in tenths of a millimetre.
    struct TextLine {
        QString text;
        QPoint position;
    };
    // The fields of a text's lines in a printer-resident font; the escape
    // character is chosen so that it is free in escapeBasis (the text with its
    // prefix and suffix).
    bool WritePrinterFontText(const CLogFont& font, const std::vector<TextLine>& lines, const QString& escapeBasis);
    // The "^FH" indicator for a field: a character the text does not hold.
    static QChar FindFreeEscapeChar(const QString& text);
    // Field data in the printer's character set, with every byte that could
    // end the field or start a command written as the indicator and two hex
    // digits.
    static QByteArray EscapeFieldData(const QString& text, QChar escape);

    // Graphics: a 1-bit picture (a set bit is white) as a graphic. With
    // UseGraphicFields a "^GFA" field in the format, else a download under
    // "R:IMAGE.GRF" that is placed and deleted again. Rows follow the header
    // without line ends, each coded by the row compressor.
    bool BeginGraphic(int x, int y, int bytesPerRow, int rows);
    bool EndGraphic(int x, int y);
    // Cuts the picture to the current label and moves the origin (dots) to
    // the cut's top-left; false when nothing of it lies on the label.
    bool ClipToLabel(CBitmap& picture, QPoint& origin) const;
    // Header, rows and end of the picture at the origin (dots), as it is;
    // an empty picture writes nothing.
    bool WriteGraphic(const CBitmap& picture, QPoint origin);
    CZPLCompressor& GetCompressor() { return m_compressor; }
    // The rows of a 1-bit image as they are sent, one at a time, top to
    // bottom: padded white, inverted, hexadecimal, through the compressor.
    static bool CodeGraphicRows(
        const QImage& image, CZPLCompressor& compressor, const std::function<bool(const QByteArray&)>& write);

    // A barcode as the printer's own field, or as a graphic for symbologies
    // the printer has no field for.
    bool PrintBarcode(CBarcode& barcode, int pass, int option);
    // Whether a symbology prints as the printer's own field, the printer
    // drawing its human-readable line.
    static bool WritesBarcodeField(int symbology);
    // The element's data as field data: escaped, Code 128 invocation codes
    // in place of the data's percent codes.
    static QByteArray EscapeBarcodeData(const CBarcode& barcode, QChar escape);
    // The "^FH" indicator of a barcode field: free in the text and none of
    // the characters the field's invocation and percent codes use.
    static QChar FindFreeBarcodeEscapeChar(const QString& text);

    // Maintenance jobs: each is one raw document of its own, sent straight to
    // the printer (never to the output file of a label job) under the name of
    // the last label job, leaving the label job as it is. A spooler failure
    // is reported (63198) and answers false.
    bool Calibrate();
    bool PrintConfiguration();
    bool PrintTestPage();
    bool FeedLabel();
    bool ReturnConfiguration();
    bool ResetPrinter();
    bool RestoreFactoryDefaults();
    bool SetMediaTracking(bool tracking);
    // Bit 1: no motion at power-up, bit 2: no motion when the head is closed;
    // a calibration otherwise.
    bool SetMediaFeedActions(int flags);
    bool SendCommand(const QString& text);
    // Every line of the file (ending in LF or CR LF, or at the end of the
    // file), each sent with one CR LF and its bytes otherwise unchanged. A file
    // that cannot be read is named in a message with the reason (63455).
    bool SendFile(const QString& path);
    // What the scheduler says of the open queue, in a read-only dialog: the
    // dialog's answer, 0 without an open printer, -1 when the scheduler does
    // not answer (its error shown).
    int ShowDriverProperties(QWidget* parent);

    // Opens the printer and shows the printer settings page. OK takes the 16
    // settings and, for another printer name, reopens the printer and answers
    // whether that worked; Cancel changes nothing and answers false.
    bool EditSettings(QWidget* parent = nullptr);

    // The dialogs of the settings: the widget library installs them; without
    // them the page answers Cancel and the queue's properties answer IDCANCEL.
    using SettingsPageDialog =
        std::function<bool(CPrinter& printer, QWidget* parent, QString& printerName, tagPRINTERSETTINGS& settings)>;
    using QueuePropertiesDialog = std::function<int(QWidget* parent, const Spooler::QueueInfo& info)>;
    static void SetSettingsPageDialog(SettingsPageDialog dialog);
    static void SetQueuePropertiesDialog(QueuePropertiesDialog dialog);

    bool m_batch = false;
    int m_skipSetup = 0;

private:
    bool SendMaintenanceJob(const QList<QByteArray>& lines);
    void LimitSpeeds(bool all);
    bool OpenJob(const CSignData* document, const QString& outputFile);
    bool FailJob();
    // Forgets what the open document held and logs what of the job went out.
    void DropDocument(bool wasOpen);
    // Ends the spooler document; what it held has then gone out.
    bool EndDocument();
    bool WriteLine(const QByteArray& line) { return WriteBytes(line + "\r\n"); }
    bool PrintTextPicture(const CText& text);
    // A picture of an element whose rectangle on the label is r (tenths):
    // turned for the label orientation, clipped and sent at r's corner.
    bool WriteElementPicture(CBitmap& picture, const CRect& r);
    bool WriteBarcodeField(CBarcode& barcode);
    // The reused bytes of a field before its data, or null for the fields
    // whose parameters take from the data (those are made each time).
    const QByteArray* BarcodeFieldHeadFor(int id, const QByteArray& letter, int module, double q, const QPoint& origin,
        int height, char r, char c, char t, char e);
    // The EAN/UPC supplement's own field after the symbol's.
    bool WriteAddOnField(CBarcode& barcode, const QByteArray& addOnData, int rotation, int height, char r, char t,
        char e, int module, double q);
    bool WriteBarcodePicture(CBarcode& barcode);
    bool WriteRenderedBarcode(CBarcode& barcode);
    // The bytes of a one-dimensional barcode field before its data follow
    // from these values alone: the labels of a run differ only in the data,
    // so each element's bytes are made once and reused.
    struct BarcodeFieldKey {
        int symbology = -1;
        int module = 0;
        double ratio = 0;
        QPoint origin;
        int height = 0;
        char rotation = 0;
        char check = 0;
        char text = 0;
        char escape = 0;
        bool operator==(const BarcodeFieldKey&) const = default;
    };
    struct BarcodeFieldHead {
        BarcodeFieldKey key;
        QByteArray bytes;
    };
    static constexpr size_t kBarcodeFieldHeads = 8;
    std::vector<BarcodeFieldHead> m_barcodeFieldHeads;
    size_t m_nextBarcodeFieldHead = 0;
    // The line of a barcode field, its buffer kept from label to label.
    QByteArray m_barcodeFieldLine;
    CZPLCompressor m_compressor;
    QString m_company;
    // What the open spooler document holds, and what of the job went out:
    // labels with their copies, label runs and the last run's quantity.
    int m_labelsInDoc = 0;
    int m_runsInDoc = 0;
    int m_copiesInDoc = 0;
    int m_labelsOut = 0;
    int m_jobRunsOut = 0;
    int m_jobCopiesOut = 0;
};

extern CPrinter g_Printer;

// "Performance" "ZPLMemoryMode" (a preference): on one-column stock the fixed
// part of a label is stored on the printer once per job.
extern int g_ZPLMemoryMode;
