/*
 * Keeps the program's printer state and turns it into the ZPL set-up block that begins a job.
 * CPrinterBase owns the spooler handle and the model map, and points to a current model; opening a
 * queue copies the driver's figures into that model, so the resolution and print limits read
 * afterwards depend on that step. CPrinter adds the settings and moves them between the profile,
 * the label file and the printer. Definitions must be loaded before a model can be selected, and
 * the printer must be open before anything is written. Spooler failures in opening go through
 * ReportSystemError, which also closes the handle, while the write methods only answer false and
 * leave the reporting to their caller.
 */
#include "printing/Printer.h"

#include <QFile>

#include "app/core/Preferences.h"
#include "app/core/Quorvane.h"
#include "model/Helpers.h"
#include "model/Paper.h"
#include "model/SignData.h"
#include "platform/Ansi.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "platform/Profile.h"
#include "platform/StringTable.h"

#include <algorithm>
#include <cerrno>

QV_IMPLEMENT_SERIAL(CPrinterBase, CObject)
QV_IMPLEMENT_SERIAL(CPrinter, CPrinterBase)

CPrinter g_Printer;

namespace {

// The hook lives in a function-local static, so it is constructed on first use and can be
// installed even while other globals are still being initialised. It is shared by all printer
// objects.
CPrinterBase::SelectDriverDialog& SelectDriverHook()
{
    static CPrinterBase::SelectDriverDialog dialog;
    return dialog;
}

CPrinterBase::OutputFileDialog& OutputFileHook()
{
    static CPrinterBase::OutputFileDialog dialog;
    return dialog;
}

// A name as model matching compares it: upper case, letters and digits only.
QString MatchKey(const QString& name)
{
    // "XT4-200 dpi" becomes "XT4200DPI", so blanks and hyphens in a queue name do not prevent a
    // match.
    QString key;
    for (const QChar c : name.toUpper())
        if (c.isLetterOrNumber())
            key += c;
    return key;
}

const QString kSettingsSection = QStringLiteral("PrinterSettings");

} // namespace

// ---------------------------------------------------------------- CPrinterBase

// The printer fonts start as the nine built-in ones.
CPrinterBase::CPrinterBase() : m_printerFonts(BuiltinPrinterFonts()) {}

// Both lists are reset first, so a second call does not add the same fonts twice. The resolution
// handed on is that of the model current at this moment, 0 without one; selecting another model
// does not load the fonts again.
int CPrinterBase::LoadFonts()
{
    m_printerFonts = BuiltinPrinterFonts();
    m_extraFonts.clear();
    ReadFontList(CQuorvane::GetDataFolder(1) + QStringLiteral("Fonts.def"), GetDpiX(), m_printerFonts, m_extraFonts);
    return CountInstalledBuiltinFaces();
}

CPrinterBase::~CPrinterBase() { ClosePrinter(); }

void CPrinterBase::Serialize(CArchive&) {}

void CPrinterBase::SetSelectDriverDialog(SelectDriverDialog dialog) { SelectDriverHook() = std::move(dialog); }
void CPrinterBase::SetOutputFileDialog(OutputFileDialog dialog) { OutputFileHook() = std::move(dialog); }

// The pointer is borrowed: it dangles once ClosePrinter, or an error report that closes the
// printer, has run. Opening may show the printer choice dialog.
Spooler::Printer* CPrinterBase::GetHandle()
{
    if (!m_handle)
        OpenPrinter();
    return m_handle.get();
}

void CPrinterBase::GetPrintableRect(CRect& rect) const
{
    if (!m_model) {
        // Without a model a square of 100 dots stands in, so the caller still gets a rectangle
        // with an area.
        rect = CRect(0, 0, 100, 100);
        return;
    }
    // Orientation 1 is width by length; any other value swaps the two sides.
    rect = m_orientation == 1 ? CRect(0, 0, m_model->maxPrintWidth, m_model->maxPrintLength)
                              : CRect(0, 0, m_model->maxPrintLength, m_model->maxPrintWidth);
}

// Compares the map's keys exactly, case included. OpenPrinter overwrites the name inside the
// current model but not its key, so the result of GetModelName need not be found here.
const tagPRINTERDATA* CPrinterBase::FindModel(const QString& name) const
{
    for (const auto& [key, model] : m_models)
        if (key == name)
            return model.get();
    return nullptr;
}

const tagEXTRAFONT* CPrinterBase::FindExtraFont(const QString& name) const
{
    for (const tagEXTRAFONT& font : m_extraFonts)
        if (font.name == name)
            return &font;
    return nullptr;
}

QStringList CPrinterBase::EnumInstalledPrinters()
{
    QStringList names = Spooler::EnumPrinters();
    std::reverse(names.begin(), names.end());
    return names;
}

bool CPrinterBase::IsPrinterInstalled(const QString& name) const
{
    const QStringList installed = EnumInstalledPrinters();
    return std::any_of(installed.begin(), installed.end(),
                       [&](const QString& n) { return n.compare(name, Qt::CaseInsensitive) == 0; });
}

// The name is stored even when no such queue is installed; the result only tells which case it
// was. An open handle stays as it is, so the new name counts from the next opening.
bool CPrinterBase::SetPrinterName(const QString& name)
{
    m_printerName = name;
    return IsPrinterInstalled(name);
}

// Tries the cheapest answer first: the stored name if it is installed, then a queue resembling the
// model's name, and only then the dialog. With no stored name it asks at once.
bool CPrinterBase::ChoosePrinter()
{
    if (m_printerName.isEmpty())
        return SelectDriver(nullptr);
    if (IsPrinterInstalled(m_printerName))
        return true;
    QString found;
    if (m_model && MatchInstalledPrinter(m_model->name, found)) {
        m_printerName = found;
        return true;
    }
    return SelectDriver(nullptr);
}

bool CPrinterBase::MatchInstalledPrinter(const QString& modelName, QString& printerName)
{
    // The handle belongs to the old queue name, so it goes before another name can be chosen. It
    // stays closed even when the search finds nothing.
    ClosePrinter();
    const QStringList installed = EnumInstalledPrinters();
    QStringList keys;
    for (const QString& name : installed)
        keys << MatchKey(name);
    // The key may stand anywhere in the queue's key, and the first hit in list order wins. Since
    // keys and installed are filled in step, index i names the same queue in both.
    auto search = [&](const QString& key) {
        for (qsizetype i = 0; i < keys.size(); ++i)
            if (keys[i].contains(key)) {
                printerName = installed[i];
                return true;
            }
        return false;
    };
    QString key = MatchKey(modelName);
    if (search(key))
        return true;
    // Model names often carry letters after the family number ("XT4ABC"):
    // drop them one by one.
    while (key.size() > 1 && key.back().isLetter()) {
        // For "XT4ABC" the keys tried are XT4ABC, XT4AB, XT4A and XT4, and the last one finds a
        // queue named "XT4-200". The loop ends at the digit, so the family number itself is never
        // shortened.
        key.chop(1);
        if (search(key))
            return true;
    }
    // Last resort: a queue whose full name, not its key, starts with the prefix from the string
    // table. An empty prefix is ruled out because it would match every queue.
    const QString prefix = LoadResString(63299).toUpper();
    for (const QString& name : installed)
        if (!prefix.isEmpty() && name.toUpper().startsWith(prefix)) {
            printerName = name;
            return true;
        }
    return false;
}

bool CPrinterBase::SelectDriver(QWidget* parent)
{
    QString chosen;
    if (!SelectDriverHook() || !SelectDriverHook()(parent, chosen))
        return false;
    m_printerName = chosen;
    // Closing makes the next GetHandle open the newly chosen queue. Cancel returns earlier and
    // keeps both the old name and the open handle.
    ClosePrinter();
    return true;
}

// An unknown name falls back to the first model, so true means that some model is current, not
// that this one was found. The answer is false only when no models are loaded, and then the
// current model is left alone.
bool CPrinterBase::SelectModel(const QString& name)
{
    for (const auto& [key, model] : m_models)
        if (key == name) {
            m_model = model.get();
            return true;
        }
    if (m_models.empty())
        return false;
    m_model = m_models.front().second.get();
    return true;
}

bool CPrinterBase::OpenPrinter()
{
    if (m_handle)
        return true;
    // ChoosePrinter may replace m_printerName, so the name is read only after it. A cancelled
    // dialog ends here without an error report.
    if (!ChoosePrinter())
        return false;
    m_handle = Spooler::Printer::Open(m_printerName);
    if (!m_handle) {
        ReportSystemError(Spooler::LastError());
        return false;
    }
    if (m_model) {
        // The queue's own figures win; a raw queue reports none, and then the
        // model's stand, since a fixed fallback resolution would scale every
        // label wrongly.
        const Spooler::DriverInfo& info = m_handle->Info();
        // The figures are written into the current model itself, also when SetModel supplied it,
        // and they remain there after the printer is closed.
        if (info.resolution > 0)
            m_model->resolution = info.resolution;
        if (info.maxXExtent > 0)
            m_model->maxPrintWidth = info.maxXExtent;
        if (info.maxYExtent > 0)
            m_model->maxPrintLength = info.maxYExtent;
        // The first word is dropped: "Maker XT4 200" gives the model name "XT4 200". A queue name
        // without a blank is taken whole.
        const qsizetype blank = m_printerName.indexOf(QLatin1Char(' '));
        m_model->name = blank < 0 ? m_printerName : m_printerName.mid(blank + 1);
        m_model->alignment = false;
        // This runs after the queue's figure is taken, so it bounds both sources: 203 and 600
        // stay, while 150 or 1200 become 200.
        if (m_model->resolution < 190 || m_model->resolution > 620)
            m_model->resolution = 200;
    }
    return true;
}

// False means that nothing was open, which is no error. The open-job mark is not touched here;
// ReportSystemError clears it separately.
bool CPrinterBase::ClosePrinter()
{
    if (!m_handle)
        return false;
    m_handle.reset();
    return true;
}

bool CPrinterBase::AskOutputFile(QString& path)
{
    QString chosen;
    if (!OutputFileHook() || !OutputFileHook()(chosen))
        return false;
    path = chosen;
    return true;
}

void CPrinterBase::SetJobDocument(const QString& documentName, const QString& outputFile)
{
    m_docName = documentName;
    m_outputFile = outputFile;
    m_dataType = QStringLiteral("RAW");
    m_toFile = !outputFile.isEmpty();
}

// Does not open the printer by itself. A missing handle is recorded as the spooler's last error,
// so the caller can report it in the same way as a real spooler failure.
bool CPrinterBase::StartDocPrinter()
{
    if (!m_handle) {
        Spooler::SetLastError(EBADF, QStringLiteral("The printer is not open."));
        return false;
    }
    return m_handle->StartDoc(m_docName, m_outputFile, m_dataType, m_syncBatch);
}

bool CPrinterBase::EndDocPrinter()
{
    if (!m_handle) {
        Spooler::SetLastError(EBADF, QStringLiteral("The printer is not open."));
        return false;
    }
    return m_handle->EndDoc();
}

bool CPrinterBase::WriteString(const QString& text, bool addLineEnd)
{
    QByteArray bytes = ToAnsi(text);
    if (addLineEnd)
        bytes += "\r\n";
    return WriteBytes(bytes);
}

bool CPrinterBase::WriteBytes(const char* data, qint64 size)
{
    if (!m_handle) {
        Spooler::SetLastError(EBADF, QStringLiteral("The printer is not open."));
        return false;
    }
    qint64 written = 0;
    // A short write counts as a failure even if the spooler call itself succeeded, since the
    // printer would otherwise receive a truncated command.
    return m_handle->Write(data, size, &written) && written == size;
}

namespace
{
QString SystemErrorMessage(int code)
{
    const QString text = Spooler::ErrorText(code);
    // When the system has no text for the code, the bare number is shown, for example "5";
    // otherwise the text goes on a line of its own.
    const QString argument = text.isEmpty() ? QString::number(code) : QStringLiteral("\n") + text;
    return FormatResString(63198, {argument});
}
} // namespace

void CPrinterBase::ShowSystemError(int code)
{
    ShowMessage({63198, SystemErrorMessage(code), MB_OK | MB_ICONWARNING, 63198});
}

// Cancelled and failed exclude each other: this clears the failure mark, and ReportSystemError
// clears the cancelled one.
void CPrinterBase::NoteRunCancelled(const QString& report)
{
    m_lastOutputFailed = false;
    m_lastRunCancelled = true;
    m_lastRunReport = report;
}

void CPrinterBase::ReportSystemError(int code)
{
    m_lastOutputFailed = true;
    m_lastRunCancelled = false;
    if (!m_holdReport)
        ShowSystemError(code);
    else if (m_heldError.isEmpty())
        m_heldError = SystemErrorMessage(code);
    // The handle is dropped after any reported error, so the next use opens the queue afresh and
    // no job counts as open any more.
    ClosePrinter();
    m_jobOpen = 0;
}

void CPrinterBase::HoldErrorReport(bool hold)
{
    m_holdReport = hold;
    // The kept text is forgotten both when holding starts and when it ends, so GetHeldError has to
    // be read before the release.
    m_heldError.clear();
}

// Words 1, 6, 9 and 10 are not written, so the caller has to fill them. The resolution is that of
// g_Printer, whichever object is called.
qint32* CPrinterBase::GetPDF417Defaults(qint32* record) const
{
    const int dpi = g_Printer.GetDpiX();
    if (dpi <= 0)
        return record;
    // The module is rounded to whole dots and then converted back to hundred-thousandths of an
    // inch. At 203 dpi, 2.64 dots become 3, and word 7 is 1478.
    const int module = int(dpi * 0.01299 + 0.5);
    record[0] = 1;
    record[2] = 0;
    record[3] = 1;
    record[4] = 1;
    record[5] = 3;
    record[7] = int(double(module) / dpi * 100000 + 0.5);
    record[8] = 3;
    return record;
}

qint32* CPrinterBase::GetDataMatrixDefaults(qint32* record) const
{
    const int dpi = g_Printer.GetDpiX();
    if (dpi <= 0)
        return record;
    // The same rounding as for PDF417, with a wider module: at 203 dpi, 4.06 dots become 4, and
    // word 4 is 1970. All five words are set.
    const int module = int(dpi * 0.02 + 0.5);
    record[0] = 26;
    record[1] = 5;
    record[2] = 0;
    record[3] = 0;
    record[4] = int(double(module) / dpi * 100000 + 0.5);
    return record;
}

int CPrinterBase::LoadPrinterDefinitions(const QString& path, bool countOnly)
{
    const QString remembered = GetModelName();
    const QString file = path.isEmpty() ? CQuorvane::GetDataFolder(1) + QStringLiteral("Printers.def") : path;
    PrinterModelMap fresh;
    bool complete = false;
    const int announced = ReadPrinterDefinitions(file, countOnly, fresh, complete);
    // A count, or a file that announces no models, leaves the loaded models and the current one
    // unchanged.
    if (announced == 0 || countOnly)
        return announced;
    // Replacing the map destroys the old models, so a current model that lives in it must be let
    // go first. The name was copied beforehand and serves to select again.
    const bool ownModel = std::any_of(m_models.begin(), m_models.end(),
                                      [&](const auto& e) { return e.second.get() == m_model; });
    if (ownModel)
        m_model = nullptr;
    m_models = std::move(fresh);
    if (!remembered.isEmpty())
        SelectModel(remembered);
    // An incomplete read still replaces the models but answers 0, which LoadSettings takes as a
    // failure.
    return complete ? int(m_models.size()) : 0;
}

// The count must match the family's block exactly, or everything read later from the archive would
// be shifted. The orientation is the integer right behind the dropped ones. An unknown kind reads
// nothing and answers 0.
int CPrinterBase::ReadForeignPrinterBlock(int kind, CArchive& ar)
{
    int dropped = 0;
    switch (kind) {
    case 0:
        dropped = 9;
        break;
    case 1:
        dropped = 10;
        break;
    case 2:
        dropped = 14;
        break;
    case 3:
        dropped = g_FileVersion > 110 ? 10 : 8;
        break;
    case 4:
        dropped = 13;
        break;
    default:
        return 0;
    }
    for (int i = 0; i < dropped; ++i)
        ar.ReadInt32();
    return ar.ReadInt32();
}

// -------------------------------------------------------------------- CPrinter

bool CPrinter::SelectModel(const QString&)
{
    if (m_models.empty())
        return false;
    m_model = m_models.front().second.get();
    return true;
}

bool CPrinter::ConfigurePrinter(const QString& printerName, const tagPRINTERSETTINGS& settings)
{
    // The settings are taken whether or not the name changes. For the same name, compared without
    // case, the printer is not opened; for a new one the name stays set even if opening fails.
    m_settings = settings;
    if (printerName.compare(m_printerName, Qt::CaseInsensitive) == 0)
        return true;
    m_printerName = printerName;
    ClosePrinter();
    return OpenPrinter();
}

void CPrinter::SetIssueMode(int choice, int cutInterval)
{
    // Each row is the issue mode and the backfeed mode for one choice: choice 2 sets 3 and 1. A
    // choice outside 0 to 3 changes nothing, not even the cut interval.
    static const int kModes[4][2] = {{0, 0}, {2, 0}, {3, 1}, {4, 2}};
    if (choice < 0 || choice > 3)
        return;
    m_settings.issueMode = kModes[choice][0];
    m_settings.backfeedMode = kModes[choice][1];
    m_settings.cutInterval = cutInterval;
}

void CPrinter::LimitSpeeds(bool all)
{
    // An index outside the model's speed lists would break the set-up block.
    // Without a model there is no list to hold them to, and nothing is written.
    if (!m_model)
        return;
    const int last = int(m_model->speedNames.size()) - 1;
    // With five speeds, index 9 becomes 4. An empty list gives last = -1, and the inner max then
    // makes the range 0 to 0, because clamp requires its lower bound not to exceed the upper.
    auto limit = [last](int& v) { v = std::clamp(v, 0, std::max(last, 0)); };
    limit(m_settings.printSpeed);
    if (all) {
        limit(m_settings.slewSpeed);
        limit(m_settings.backfeedSpeed);
    }
}

bool CPrinter::LoadSettings()
{
    m_company.clear();
    // The models come first: opening the queue writes its figures into the current model, and the
    // print method default and the speed limits below depend on it too.
    if (LoadPrinterDefinitions(QString(), false) == 0)
        return false;
    m_printerName = Profile::GetString(kSettingsSection, QStringLiteral("DriverName"));
    // None chosen yet (a first start): the spooler's default queue, or its
    // only one, is where labels that name no printer go.
    if (m_printerName.isEmpty())
        m_printerName = Spooler::DefaultPrinter();
    SelectModel(m_printerName);
    // An empty name is skipped because OpenPrinter would then ask with the dialog. A failed
    // opening does not stop the settings from being read.
    if (!m_printerName.isEmpty())
        OpenPrinter();
    tagPRINTERSETTINGS defaults;
    defaults.printMethod = m_model && m_model->directThermalOnly ? 0 : 1;
    // The same field table drives SaveSettings, so a field added to it is both read and written
    // under one key.
    for (const PrinterSettingField& field : kPrinterSettingFields)
        m_settings.*field.member =
            Profile::GetInt(kSettingsSection, QLatin1String(field.key), defaults.*field.member);
    m_orientation = Profile::GetInt(kSettingsSection, QStringLiteral("Orientation"), 1);
    m_updateCheckResult =
        Profile::GetString(kSettingsSection, QStringLiteral("UpdateCheckResult"), QStringLiteral("00.00.00 00:00 (-1)"));
    // Stored indices may come from another model, so they are limited once all of them are read.
    LimitSpeeds(true);
    return true;
}

void CPrinter::SaveSettings()
{
    Profile::WriteString(kSettingsSection, QStringLiteral("Company"), m_company);
    Profile::WriteString(kSettingsSection, QStringLiteral("DriverName"), m_printerName);
    Profile::WriteString(kSettingsSection, QStringLiteral("PrinterModel"), GetModelName());
    for (const PrinterSettingField& field : kPrinterSettingFields)
        Profile::WriteInt(kSettingsSection, QLatin1String(field.key), m_settings.*field.member);
    Profile::WriteString(kSettingsSection, QStringLiteral("UpdateCheckResult"), m_updateCheckResult);
}

// Only finds the file; loading it is left to the caller. If the file does not exist, the answer is
// empty and the current company stays.
QString CPrinter::SetCompany(const QString& company)
{
    // No company is the file directly in "Printers".
    QString path = CQuorvane::GetDataFolder(1) + QStringLiteral("Printers/");
    if (!company.isEmpty())
        path += company + QLatin1Char('/');
    path += QStringLiteral("Printers.def");
    if (!QFile::exists(path))
        return QString();
    m_company = company;
    return path;
}

void CPrinter::Serialize(CArchive& ar)
{
    // The fifteen integers of the block, DensityAbsolute and MirrorImage apart.
    int* const block[15] = {&m_settings.printMethod,  &m_settings.issueMode,      &m_settings.pauseAfterCut,
                            &m_settings.cutInterval,  &m_settings.backfeedMode,   &m_settings.backfeedAdjust,
                            &m_settings.tearOffAdjust, &m_settings.printSpeed,    &m_settings.slewSpeed,
                            &m_settings.backfeedSpeed, &m_settings.printDensity,  &m_settings.printDirection,
                            &m_settings.printOffsetX, &m_settings.printOffsetY,   &m_orientation};
    // The order of writing is the file format, and the reading branch below must follow it integer
    // by integer.
    if (ar.IsStoring()) {
        ar.WriteInt32(GetPrinterKind());
        // The flag does not shorten the block, which is written either way; it tells the reader
        // whether to apply the settings or skip them.
        ar.WriteInt32(g_StorePrinterSettings);
        ar.WriteString(m_printerName);
        ar.WriteString(GetModelName());
        for (int* v : block)
            ar.WriteInt32(*v);
        m_settings.densityAbsolute = 1;
        ar.WriteInt32(1);
        ar.WriteInt32(m_settings.mirrorImage);
        return;
    }

    const int kind = ar.ReadInt32();
    // Files before version 140 have no such flag, and their settings are applied.
    const int store = g_FileVersion >= 140 ? ar.ReadInt32() : 1;
    const QString printerName = ar.ReadString();
    // A label made for a queue that is not installed here keeps the current printer.
    if (printerName.compare(m_printerName, Qt::CaseInsensitive) != 0 && IsPrinterInstalled(printerName)) {
        ClosePrinter();
        m_printerName = printerName;
    }
    const QString modelName = ar.ReadString();
    if (modelName.compare(GetModelName(), Qt::CaseInsensitive) != 0)
        SelectModel(modelName);
    // The result is ignored on purpose of the format: the rest of the block has to be read even
    // when the printer cannot be opened.
    if (!m_printerName.isEmpty())
        OpenPrinter();

    if (kind != 2) {
        // Of another family's block only the orientation is kept. Density becomes absolute 15, the
        // other settings stay as they were, and a message tells the operator.
        m_orientation = ReadForeignPrinterBlock(kind, ar);
        m_settings.densityAbsolute = 1;
        m_settings.printDensity = 15;
        AppMessageBox(63444, MB_OK);
        return;
    }
    if (store != 0) {
        for (int* v : block)
            *v = ar.ReadInt32();
        // Files up to version 415 hold this mode as 4, which is 5 here; a 4 from a newer file
        // stays 4.
        if (g_FileVersion <= 415 && m_settings.issueMode == 4)
            m_settings.issueMode = 5;
        if (g_FileVersion >= 110) {
            m_settings.densityAbsolute = ar.ReadInt32();
            m_settings.mirrorImage = ar.ReadInt32();
            // A relative density is not carried over but replaced by absolute 15.
            if (m_settings.densityAbsolute == 0) {
                m_settings.densityAbsolute = 1;
                m_settings.printDensity = 15;
            }
        }
        if (m_model && m_model->directThermalOnly)
            m_settings.printMethod = 0;
        LimitSpeeds(true);
        return;
    }
    // The settings are read and dropped to keep the archive in step. The fifteenth integer, the
    // orientation, is still taken, and the two integers behind it exist only from version 110.
    for (int i = 0; i < 14; ++i)
        ar.ReadInt32();
    m_orientation = ar.ReadInt32();
    if (g_FileVersion >= 110) {
        ar.ReadInt32();
        ar.ReadInt32();
    }
}

QPoint CPrinter::ToDots(int x, int y) const
{
    // An inch is 254 tenths of a millimetre: at 203 dpi, 1000 tenths give 799.2 and so 799 dots.
    // Without a model the resolution is 0 and so are both results.
    const double dpi = GetDpiX();
    return QPoint(int(x / 254.0 * dpi + 0.5), int(y / 254.0 * dpi + 0.5));
}

bool CPrinter::WriteSetup()
{
    const tagPRINTERSETTINGS& s = m_settings;
    auto speed = [this](int index, QString& code) {
        if (!m_model || index < 0 || index >= m_model->speedCodes.size())
            return false;
        code = m_model->speedCodes[index];
        return true;
    };
    QString printSpeed, slewSpeed, backfeedSpeed;
    // The three speeds are looked up before the first line is written, so a bad index leaves no
    // half-sent format in the job.
    if (!speed(s.printSpeed, printSpeed) || !speed(s.slewSpeed, slewSpeed) || !speed(s.backfeedSpeed, backfeedSpeed)) {
        Spooler::SetLastError(EINVAL, QStringLiteral("The printer settings name a speed that the printer model does not have."));
        return false;
    }
    const tagPAPERINFO& stock = g_Paper.m_current;
    // Backfeed mode 3 sends the adjustment as a number instead of a letter. Absolute density 15
    // gives "~SD15^MD0", where the zero cancels any relative adjustment on the printer; a relative
    // one gives only "^MD15".
    QStringList lines = {
        QStringLiteral("^XA"),
        QStringLiteral("^SZ2"),
        QStringLiteral("^JMA"),
        QStringLiteral("^PMN"),
        QStringLiteral("^JZY"),
        QStringLiteral("^MT") + ZplLetter("DT", s.printMethod),
        QStringLiteral("^PM") + ZplLetter("NY", s.mirrorImage),
        QStringLiteral("^MN") + ZplLetter("WMN", stock.gapType),
        QStringLiteral("^PR%1,%2,%3").arg(printSpeed, slewSpeed, backfeedSpeed),
        QStringLiteral("^MM") + ZplLetter("TRPCA", s.issueMode),
        s.backfeedMode == 3 ? QString::asprintf("~JS%d", s.backfeedAdjust)
                            : QStringLiteral("~JS") + ZplLetter("NAB0O", s.backfeedMode),
        QString::asprintf("~TA%03d", s.tearOffAdjust),
        s.densityAbsolute ? QString::asprintf("~SD%02d^MD0", s.printDensity) : QString::asprintf("^MD%02d", s.printDensity),
        QStringLiteral("^PO") + ZplLetter("NI", s.printDirection),
    };
    // Only for gap type 2 is the label length sent: a height of 1000 tenths at 203 dpi gives
    // "^LL799".
    if (stock.gapType == 2)
        lines << QString::asprintf("^LL%d", ToDots(0, stock.height).y());
    // "^JUS" saves the printer's current configuration, so it has to follow the settings it is to
    // keep.
    lines << QString::asprintf("^LT%d", ToDots(0, s.printOffsetY).y()) << QStringLiteral("^LH0,0")
          << QStringLiteral("^MCY") << QStringLiteral("^JUS") << QStringLiteral("^LRN") << QStringLiteral("^CI0")
          << QStringLiteral("^XZ");
    // Stops at the first failed line, which can leave the format without its closing "^XZ"; the
    // caller then has to treat the document as failed.
    for (const QString& line : lines)
        if (!WriteString(line, true))
            return false;
    return true;
}
