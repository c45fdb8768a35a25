#include "model/SignData.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QStringList>
#include <QThreadPool>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/core/Preferences.h"
#include "app/core/Quorvane.h"
#include "barcode/BarcodeStyle.h"
#include "database/DatabaseLink.h"
#include "design/core/DesignWnd.h"
#include "model/Background.h"
#include "model/ElementList.h"
#include "model/Helpers.h"
#include "model/Image.h"
#include "model/Paper.h"
#include "model/Region.h"
#include "model/UndoCtrl.h"
#include "platform/Archive.h"
#include "platform/Bitmap.h"
#include "platform/DC.h"
#include "platform/EveryonesFiles.h"
#include "platform/LocalPath.h"
#include "platform/MessageBox.h"
#include "platform/PictureWork.h"
#include "platform/ProgressDialog.h"
#include "platform/StringTable.h"
#include "platform/ThumbnailReader.h"
#include "platform/View.h"
#include "platform/WaitCursor.h"
#include "printing/Printer.h"
#include "variables/DataTree.h"
#include "variables/Variable.h"
#include "variables/VariableList.h"

QV_IMPLEMENT_SERIAL(CSignData, CObject)

unsigned g_FileVersion = kCurrentFileVersion;
CLoadState g_LoadState;
bool g_SaveOldFormat = false;
QString g_LabelFolder;
CProgressDialog* g_ProgressDlg = nullptr;
QString g_LastTemplatePath;
bool g_ZipExportMode = false;
QString g_ZipPicturePrefix;
QString g_ZipDatabasePrefix;
QSet<QString> g_ZipPackedPictures;

namespace
{
constexpr quint32 kFileMark = 9999;

// The read ends here after its own message was shown.
struct VersionRefused {
};

LabelSaveDialog& SaveDialog()
{
    static LabelSaveDialog dialog;
    return dialog;
}

LabelPropertiesDialog& PropertiesDialog()
{
    static LabelPropertiesDialog dialog;
    return dialog;
}

// The progress dialog of one read or write; it is gone, and g_ProgressDlg
// with it, however the read or write ends. A read shows the progress of its
// pictures' work too: its Cancel cancels the work, whose reads show there
// the file they wait for.
class ProgressScope
{
public:
    ProgressScope(int captionId, int count, CPictureWork* pictures = nullptr)
        : m_dialog(captionId)
        , m_pictures(pictures)
    {
        if (m_pictures) {
            m_dialog.SetCancel([pictures] { pictures->Cancel(); });
            m_pictures->SetProgress(&m_dialog);
            // The open asks its questions alone: the window steps aside for
            // each, and comes back when the open goes on after the answer.
            m_dialog.SetWaitsForPrompts(true);
        }
        // Shown over the main window when the program has one; headless it only counts.
        m_dialog.Create(nullptr);
        // The range is a 16-bit pair; a count from a damaged file must not wrap it.
        m_dialog.SetRange(0, std::clamp(count, 0, 0x7FFF - 4) + 4);
        m_dialog.SetStep(1);
        g_ProgressDlg = &m_dialog;
    }
    ~ProgressScope()
    {
        g_ProgressDlg = nullptr;
        if (m_pictures)
            m_pictures->SetProgress(nullptr);
    }
    ProgressScope(const ProgressScope&) = delete;
    ProgressScope& operator=(const ProgressScope&) = delete;

private:
    CProgressDialog m_dialog;
    CPictureWork* m_pictures;
};

// The fonts of a label that are not installed, each named once with the
// elements that use it: "Arial Narrow" in the element Title, ... A label of
// many is named in part, so that the question stays one to read. *faceCount
// is how many fonts there are.
QString MissingFontsText(const QList<CLoadState::MissingFont>& fonts, qsizetype* faceCount)
{
    constexpr qsizetype kFacesNamed = 20;
    constexpr qsizetype kElementsNamed = 10;
    const QString more = QStringLiteral("\u2026");
    QStringList faces;
    QList<QStringList> elements;
    for (const CLoadState::MissingFont& font : fonts) {
        qsizetype at = faces.indexOf(font.face);
        if (at < 0) {
            at = faces.size();
            faces.append(font.face);
            elements.append(QStringList());
        }
        if (!font.element.isEmpty() && !elements[at].contains(font.element))
            elements[at].append(font.element);
    }
    QStringList named;
    for (qsizetype i = 0; i < std::min(faces.size(), kFacesNamed); ++i) {
        QStringList users = elements[i].mid(0, kElementsNamed);
        if (elements[i].size() > kElementsNamed)
            users.append(more);
        if (users.isEmpty())
            named.append(FormatResString(63943, { faces[i] }));
        else
            named.append(FormatResString(users.size() > 1 ? 63942 : 63941, { faces[i], users.join(QLatin1String(", ")) }));
    }
    if (faces.size() > kFacesNamed)
        named.append(more);
    *faceCount = faces.size();
    return named.join(QLatin1String(", "));
}

// The folder of a local file path in its stored form, with a trailing backslash.
QString StoredFolderOf(const QString& localPath)
{
    return ToStoredPath(QFileInfo(localPath).absolutePath()) + QLatin1Char('\\');
}

// Saves finish their thumbnails here, one after another (a later save's
// picture never ends up under an earlier one's), off the window's thread.
QThreadPool& ThumbnailThread()
{
    // Never destroyed: the exit waits for it while the program's objects are
    // all there, and its idle thread ends by itself.
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}

// The size of the label's picture at 1000 pixels on its longer side, keeping
// its aspect ratio; empty for a label without a size.
QSize ThumbnailDrawingSize()
{
    const int w = g_Paper.GetOrientedWidth();
    const int h = g_Paper.GetOrientedHeight();
    if (w <= 0 || h <= 0)
        return QSize();
    const double ratio = double(h) / double(w);
    int bw = kThumbnailDrawnSide;
    int bh = int(std::trunc(ratio * kThumbnailDrawnSide + 0.5));
    if (bh > kThumbnailDrawnSide) {
        bh = kThumbnailDrawnSide;
        bw = int(std::trunc(kThumbnailDrawnSide / ratio + 0.5));
    }
    return QSize(std::max(bw, 1), std::max(bh, 1));
}

// The label as printed into a picture of the given size; false for a label
// without a size.
bool DrawLabelPicture(CBitmap& bitmap, QSize size)
{
    const int w = g_Paper.GetOrientedWidth();
    const int h = g_Paper.GetOrientedHeight();
    if (w <= 0 || h <= 0 || size.isEmpty() || !bitmap.Create(size.width(), size.height(), 32))
        return false;
    QPainter painter(&bitmap.Image());
    // Drawn straight at its small size, the picture is smoothed as it is drawn.
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.setWindow(0, 0, w, h);
    painter.setViewport(0, 0, bitmap.Width(), bitmap.Height());
    const CRect label(0, 0, w, h);
    painter.fillRect(label.ToQRect(), Qt::white);

    const tagPAPERINFO& stock = g_Paper.m_current;
    CDC dc(&painter);
    if (!stock.backgroundImage.isEmpty()) {
        // Turned and fitted as the canvas shows it.
        CBackground background;
        if (background.CreateFromFile(nullptr, MapStoredPath(stock.backgroundImage), false)) {
            if (g_Printer.GetOrientation() == 2)
                background.FollowOrientation(nullptr);
            background.FitToLabel(nullptr);
            background.Draw(dc, label);
        }
    }

    QPen outline(Qt::black, 1);
    outline.setJoinStyle(Qt::MiterJoin);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    // Inside the label rectangle, as an inside-frame pen keeps it.
    const QRectF frame(0.5, 0.5, w - 1, h - 1);
    if (stock.type == 0)
        painter.drawRoundedRect(frame, stock.cornerRadius, stock.cornerRadius);
    else if (stock.type == 1)
        painter.drawEllipse(frame);

    const bool wasPrintAppearance = g_ElementList.GetPrintAppearance();
    g_ElementList.SetPrintAppearance(g_DesignWnd, true);
    g_ElementList.DrawRegions(dc, label, 1);
    g_ElementList.DrawElements(dc, label);
    g_ElementList.DrawRegions(dc, label, 0);
    g_ElementList.SetPrintAppearance(g_DesignWnd, wasPrintAppearance);
    return true;
}

// The thumbnail: the label as printed at a third of its 1000-pixel picture
// (integer division of each side). It is drawn at twice that size and halved,
// not drawn at 1000 pixels and resampled: the glyph blits of a busy label
// cost a save most of its time, and the picture looks the same.
bool DrawThumbnail(CBitmap& bitmap)
{
    const QSize full = ThumbnailDrawingSize();
    const QSize size(full.width() / 3, full.height() / 3);
    if (size.isEmpty() || !DrawLabelPicture(bitmap, size * 2))
        return false;
    bitmap.Image() = bitmap.Image().scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return !bitmap.Image().isNull();
}

// The permission bits the thumbnail may take (WriteFileAtomically): it shows
// the label's pictures, and no one may see them there who may not read them.
// A picture that not every user may read leaves the thumbnail to its owner
// alone, the one who saves, who read them all: a group's members may read a
// picture of their group, but a thumbnail's group is another's as often. A
// picture that is not there shows nowhere.
unsigned ThumbnailPermissions()
{
    QStringList pictures;
    for (const auto& element : g_ElementList)
        if (const auto* picture = DynamicDowncast<CImage>(element.get()))
            pictures << picture->m_path << picture->m_designPath;
    pictures << g_Paper.m_current.backgroundImage;
    for (const QString& stored : std::as_const(pictures)) {
        const QString local = stored.isEmpty() ? QString() : MapStoredPath(stored);
        if (!local.isEmpty() && QFileInfo::exists(local) && !EveryoneMayRead(local))
            return 0700;
    }
    return 07777;
}

void FinishThumbnail(const CBitmap& bitmap, const QString& thumbnailPath, unsigned permissions)
{
    bitmap.SaveThumbnail(thumbnailPath, permissions);
}

// The print pane's batch quantity reaches the label through this internal
// variable, which a label has whenever an element takes its data from an
// incrementing number.
QString BatchQuantityName()
{
    return QStringLiteral("BATCHQTY");
}

void AddBatchQuantity()
{
    g_VariableList.AddInternalVariable(BatchQuantityName());
}

// A stored label holds no internal variable: they leave the list while the
// label is written. The open label then takes "BATCHQTY" back, as reading the
// file gives it, so that the rest of the session prints as before the save.
class InternalVariablesOut
{
public:
    InternalVariablesOut()
        : m_hadBatchQuantity(g_VariableList.FindVariable(kTypeInternal, BatchQuantityName()) != nullptr)
    {
        g_VariableList.DeleteInternalVariables();
    }
    ~InternalVariablesOut()
    {
        if (m_hadBatchQuantity || g_ElementList.HasIncNumberInput())
            AddBatchQuantity();
    }
    InternalVariablesOut(const InternalVariablesOut&) = delete;
    InternalVariablesOut& operator=(const InternalVariablesOut&) = delete;

private:
    bool m_hadBatchQuantity;
};

// The automatic regions are never stored, and rebuilt on every entry into print mode.
void DeleteAutomaticRegions()
{
    std::vector<CElement*> doomed;
    for (const auto& e : g_ElementList)
        if (auto* region = DynamicDowncast<CRegion>(e.get()); region && region->GetLayer() == 1)
            doomed.push_back(region);
    for (CElement* e : doomed)
        g_ElementList.DeleteElement(e);
}

}

void SetLabelSaveDialog(LabelSaveDialog dialog)
{
    SaveDialog() = std::move(dialog);
}

void SetLabelPropertiesDialog(LabelPropertiesDialog dialog)
{
    PropertiesDialog() = std::move(dialog);
}

bool CSignData::EditProperties()
{
    if (!PropertiesDialog())
        return false;
    const QStringList before = { m_propertyText1, m_propertyText2, m_propertyText3 };
    if (!PropertiesDialog()(*this))
        return false;
    // An OK that changed nothing leaves the label unmodified.
    if (QStringList { m_propertyText1, m_propertyText2, m_propertyText3 } != before)
        SetModifiedFlag(true);
    return true;
}

CSignData::CSignData() = default;

void CSignData::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        DeleteAutomaticRegions();
        // Only variables that feed something are stored. The count is that of
        // what is written, so that a label saved twice gives the same bytes and
        // the progress of a read ends where the read does.
        g_VariableList.DeleteUnusedVariables();
        const InternalVariablesOut internalOut;
        ar.WriteUInt32(kFileMark);
        if (g_SaveOldFormat) {
            ar.WriteUInt32(kOldFileVersion);
        } else {
            g_FileVersion = kCurrentFileVersion;
            ar.WriteUInt32(kCurrentFileVersion);
        }
        const int count = g_VariableList.GetSerializeCount() + g_ElementList.GetSerializeCount();
        ar.WriteInt32(count);
        ar.WriteString(m_propertyText1);
        ar.WriteString(m_propertyText2);
        ar.WriteString(m_propertyText3);
        ar.WriteInt32(m_extraNumber1a);
        ar.WriteInt32(m_extraNumber1b);
        ar.WriteString(m_extraText1);
        ar.WriteInt32(m_extraNumber2a);
        ar.WriteInt32(m_extraNumber2b);
        ar.WriteString(m_extraText2);
        ProgressScope progress(63031, count);
        g_Paper.Serialize(ar);
        g_VariableList.Serialize(ar);
        g_ElementList.Serialize(ar);
        g_DatabaseLink.Serialize(ar);
        g_Printer.Serialize(ar);
        return;
    }

    g_FileVersion = ar.ReadUInt32();
    const quint32 mark = g_FileVersion;
    g_FileVersion = ar.ReadUInt32();
    // Any four bytes can look like a version from a later program. Only a file
    // that carries the mark every version writes and whose header reads is
    // taken for one; anything else is not a label file, or a damaged one.
    const bool newer = g_FileVersion / 10 > 60;
    if (newer && mark != kFileMark)
        CArchive::Fail(CArchiveException::BadValue, QStringLiteral("file mark of a later version"));
    const int count = ar.ReadInt32();
    m_propertyText1 = ar.ReadString();
    m_propertyText2 = ar.ReadString();
    m_propertyText3 = ar.ReadString();
    m_extraNumber1a = ar.ReadInt32();
    m_extraNumber1b = ar.ReadInt32();
    m_extraText1 = ar.ReadString();
    m_extraNumber2a = ar.ReadInt32();
    m_extraNumber2b = ar.ReadInt32();
    m_extraText2 = ar.ReadString();
    if (newer) {
        AppMessageBox(63055, MB_OK | MB_ICONERROR);
        throw VersionRefused {};
    }
    ProgressScope progress(63030, count, CPictureWork::Current());
    g_Paper.Serialize(ar);
    g_VariableList.Serialize(ar);
    g_ElementList.Serialize(ar);
    if (g_ElementList.HasIncNumberInput())
        AddBatchQuantity();
    if (g_LoadState == 6) {
        const QList<CLoadState::MissingFont>& fonts = g_LoadState.MissingFonts();
        qsizetype faces = 0;
        const QString named = MissingFontsText(fonts, &faces);
        const int id = 63448;
        const bool several = faces > 1;
        const QString question = FormatResString(several ? 63940 : id, { named });
        if (ShowMessage({ id, question, MB_YESNO | MB_ICONWARNING, id }) == IDNO)
            g_LoadState.Abandon(FormatResString(several ? 63944 : 63996, { named }));
    }
    if (g_LoadState != CLoadState::kAbandoned && g_LoadState.HasDataBarNotice())
        AppMessageBox(63457, MB_OK | MB_ICONWARNING);
    if (g_LoadState == CLoadState::kAbandoned)
        return;
    g_DatabaseLink.Serialize(ar);
    g_Printer.Serialize(ar);
    g_DataTree.Rebuild();
    if (CQuorvane::m_printMode)
        g_ElementList.RebuildBarcodes();
    else
        g_ElementList.RenderForPrinter(g_DesignWnd);
}

void CSignData::DeleteContents()
{
    m_propertyText1.clear();
    m_propertyText2.clear();
    m_propertyText3.clear();
    m_extraNumber1a = 0;
    m_extraNumber1b = 1;
    m_extraText1 = LoadResString(63213);
    m_extraNumber2a = 0;
    m_extraNumber2b = 1;
    m_extraText2 = LoadResString(63216);
    g_VariableList.RemoveCombinationScripts();
    g_ElementList.DeleteAll();
    g_ElementListSpare.DeleteAll();
    g_VariableList.DeleteAll();
    g_DatabaseLink.Close();
    g_DataTree.RemoveAll();
    g_UndoCtrl.Clear();
    g_LastTextFont = LastTextFont();
}

void CSignData::SetModifiedFlag(bool modified)
{
    if (m_modified == modified)
        return;
    m_modified = modified;
    if (m_modifiedObserver)
        m_modifiedObserver(modified);
}

bool CSignData::OnNewDocument()
{
    DeleteContents();
    m_droppedSources.clear();
    SetPathName(QString());
    SetModifiedFlag(false);
    return true;
}

CSignData::ReadResult CSignData::ReadFile(const QString& path, const QString& asIfAt)
{
    g_LoadState.Reset();
    m_lastOpenReplaced = false;
    m_droppedSources.clear();
    QByteArray bytes;
    QString error;
    switch (ReadRegularFile(path, kMaxLabelFileSize, bytes, &error)) {
    case FileRead::Read:
        break;
    case FileRead::NotOpened:
        AppMessageBoxText(FormatResString(63961, { QDir::toNativeSeparators(path), error }), MB_OK | MB_ICONERROR);
        return ReadResult::NotOpened;
    case FileRead::NotRegular:
    case FileRead::TooLarge:
        // Refused before anything is read: the label open stays as it was.
        ShowMessage({ 63960, FormatResString(63960, { QDir::toNativeSeparators(path) }), MB_OK | MB_ICONERROR, 63960 });
        return ReadResult::NotOpened;
    }

    // The label's pictures are read within one allowance, and those that
    // could not be read are named in one message once it is read.
    const CPictureWork pictures(&CImage::ReportUnreadablePictures);
    const CPaper::Snapshot stock = g_Paper.TakeSnapshot();
    const int styles = g_BarcodeStyleList.GetCount();
    DeleteContents();
    m_lastOpenReplaced = true;
    SetModifiedFlag(true);
    bool ok = true;
    if (!bytes.isEmpty()) {
        g_LabelFolder = StoredFolderOf(asIfAt.isEmpty() ? path : asIfAt);
        CWaitCursor wait;
        CArchive ar(bytes);
        try {
            Serialize(ar);
        } catch (const VersionRefused&) {
            ok = false;
        } catch (const CArchiveException&) {
            ShowMessage(
                { 63960, FormatResString(63960, { QDir::toNativeSeparators(path) }), MB_OK | MB_ICONERROR, 63960 });
            ok = false;
        }
    }
    const bool abandoned = ok && g_LoadState == CLoadState::kAbandoned;
    if (abandoned)
        ok = false;
    if (!ok) {
        // Nothing of a read that did not complete stays in memory.
        DeleteContents();
        g_Paper.RestoreSnapshot(stock);
        g_BarcodeStyleList.RemoveAfter(styles);
        SetModifiedFlag(false);
        // An open given up at a question says why it did not open, once the
        // read is over: the operator, or a print run that wanted the label,
        // learns which file or answer it was.
        if (abandoned && !g_LoadState.WhyAbandoned().isEmpty())
            ShowMessage({ 63990,
                FormatResString(63990,
                    { QDir::toNativeSeparators(asIfAt.isEmpty() ? path : asIfAt), g_LoadState.WhyAbandoned() }),
                MB_OK | MB_ICONWARNING, 63990 });
        return ReadResult::Failed;
    }
    SetModifiedFlag(false);
    if (g_LoadState == 1) {
        g_ElementList.DropDatabaseInputs();
        g_DataTree.Rebuild();
    }
    // A source given up at the open (1, 2) does not by itself make the label
    // one to save: saved, it would be stored without the source, its fields
    // bound to it no more, and it would not read the source once that is
    // mended. The operator is told so when a save is asked about. A file
    // located elsewhere (3, however the state went on) is a change to keep.
    m_droppedSources = g_LoadState.DroppedSources();
    if (g_LoadState.ChangedByRead())
        SetModifiedFlag(true);
    return ReadResult::Read;
}

bool CSignData::OnOpenDocument(const QString& path)
{
    const ReadResult result = ReadFile(path, QString());
    // A file that does not open leaves the label as it was.
    if (result == ReadResult::NotOpened)
        return false;
    SetPathName(result == ReadResult::Read ? path : QString());
    return result == ReadResult::Read;
}

bool CSignData::ReadCopy(const QString& copyPath, const QString& path, bool modified)
{
    if (ReadFile(copyPath, path) != ReadResult::Read) {
        // What the document holds now must not save over the label's file.
        SetPathName(QString());
        return false;
    }
    SetPathName(path);
    // A read that had to change the label (a source dropped, a file located) leaves it modified.
    SetModifiedFlag(m_modified || modified);
    return true;
}

bool CSignData::WriteCopy(const QString& path, const QString& asIfAt)
{
    const bool modified = m_modified;
    const bool written = WriteFile(path, asIfAt);
    SetModifiedFlag(modified);
    return written;
}

void CSignData::SetPathName(const QString& path)
{
    m_path = path;
    m_title = path.isEmpty() ? LoadResString(63025) : QFileInfo(path).completeBaseName();
}

bool CSignData::WriteFile(const QString& path, const QString& asIfAt)
{
    CWaitCursor wait;
    g_LabelFolder = StoredFolderOf(asIfAt.isEmpty() ? path : asIfAt);
    CArchive ar;
    QString error;
    try {
        Serialize(ar);
    } catch (const CArchiveException& e) {
        error = QString::fromUtf8(e.what());
    }
    // The label goes to a temporary file beside the old one and replaces it
    // only when complete, so a failed save never costs the label on disk.
    if (error.isEmpty() && WriteFileAtomically(path, ar.Buffer(), &error))
        return true;
    AppMessageBoxText(FormatResString(63962, { QDir::toNativeSeparators(path), error }), MB_OK | MB_ICONERROR);
    return false;
}

bool CSignData::DoSave(const QString& pathIn, bool replace)
{
    QString path = pathIn;
    if (path.isEmpty()) {
        const QString samples = CQuorvane::GetDataFolder(1) + QStringLiteral("Samples");
        QString proposed = m_path;
        if (!proposed.isEmpty() && QDir::cleanPath(proposed).startsWith(QDir::cleanPath(samples)))
            proposed.clear();
        if (replace && proposed.isEmpty()) {
            QString title = m_title;
            const qsizetype cut = title.indexOf(QRegularExpression(QStringLiteral("[ #%;/\\\\]")));
            if (cut >= 0)
                title.truncate(cut);
            proposed = CQuorvane::GetDataFolder(1) + title;
        }
        if (!proposed.isEmpty()) {
            const QFileInfo info(proposed);
            QString name = info.fileName();
            const qsizetype dot = name.indexOf(QLatin1Char('.'));
            if (dot >= 0)
                name.truncate(dot);
            proposed = info.path() + QLatin1Char('/') + name + QStringLiteral(".labz");
        }
        LabelSaveChoice choice;
        if (!SaveDialog() || !SaveDialog()(proposed, choice) || choice.path.isEmpty())
            return false;
        g_SaveOldFormat = choice.fileType == 3;
        path = choice.path;
        // The folder the label went to, not a cut at the first match of its
        // title somewhere in the path.
        g_LastTemplatePath = QFileInfo(path).absolutePath() + QLatin1Char('/');
    }
    if (!WriteFile(path))
        return false;
    SetModifiedFlag(false);
    if (replace) {
        // The label's file holds what the label holds now.
        m_droppedSources.clear();
        SetPathName(path);
    }
    // A label of the element store saved under a new name may take a copy
    // of its store along; the label is then written again to name the copy.
    if (pathIn.isEmpty() && g_DatabaseLink.m_mode == 1 && g_DatabaseLink.CopyElementStore(path) && !WriteFile(path)) {
        SetModifiedFlag(true);
        return false;
    }
    // The label's bytes are safely written: the picture is drawn here, from
    // the label, and finished on the thumbnail thread.
    auto bitmap = std::make_shared<CBitmap>();
    if (DrawThumbnail(*bitmap)) {
        const QString thumbnail = LabelThumbnailPath(path);
        const unsigned permissions = ThumbnailPermissions();
        ThumbnailThread().start([bitmap, thumbnail, permissions] { FinishThumbnail(*bitmap, thumbnail, permissions); });
    }
    return true;
}

void CSignData::WriteThumbnail(const QString& labelPath)
{
    CBitmap bitmap;
    if (!labelPath.isEmpty() && DrawThumbnail(bitmap))
        FinishThumbnail(bitmap, LabelThumbnailPath(labelPath), ThumbnailPermissions());
}

void CSignData::WaitForThumbnails()
{
    ThumbnailThread().waitForDone();
}

void CSignData::BuildVariableRegions()
{
    for (const auto& e : g_ElementList)
        if (e->IsSelected())
            e->SetSelectState(g_DesignWnd, 0);
    DeleteAutomaticRegions();
    if (!g_OptimiseOnSave)
        return;
    const int labelWidth = g_Paper.GetOrientedWidth();
    const int labelHeight = g_Paper.GetOrientedHeight();
    const int count = g_ElementList.GetCount();
    for (int i = 0; i < count; ++i) {
        CElement* e = g_ElementList.GetAt(i);
        if (e->m_sourceKind == kSourceFixed || (e->m_firstLabelOnly && e->m_sourceKind != kSourceIncNumber))
            continue;
        CRect r = e->m_bounds;
        r.InflateRect(5, 5, 5, 5);
        CRect s = r;
        switch (e->GetRotation()) {
        case 0:
            s.left = r.right - 5;
            for (;;) {
                s.right += 5;
                if (g_ElementList.HitsFixedElement(s, e) || s.right >= labelWidth) {
                    s.right -= 5;
                    break;
                }
            }
            break;
        case 90:
            s.top = r.bottom - 5;
            for (;;) {
                s.bottom += 5;
                if (g_ElementList.HitsFixedElement(s, e) || s.bottom >= labelHeight) {
                    s.bottom -= 5;
                    break;
                }
            }
            break;
        case 180:
            s.right = r.left + 5;
            for (;;) {
                s.left -= 5;
                if (g_ElementList.HitsFixedElement(s, e) || s.left <= 0) {
                    s.left += 5;
                    break;
                }
            }
            break;
        case 270:
            s.bottom = r.top + 5;
            for (;;) {
                s.top -= 5;
                if (g_ElementList.HitsFixedElement(s, e) || s.top <= 0) {
                    s.top += 5;
                    break;
                }
            }
            break;
        default:
            break;
        }
        auto* region = static_cast<CRegion*>(g_ElementList.CreateElement(QStringLiteral("CRegion")));
        if (!region)
            continue;
        const CRect u = CRect::Union(r, s);
        region->SetRect(1, u.left, u.top, u.right, u.bottom);
    }
    for (const auto& a : g_ElementList) {
        auto* automatic = DynamicDowncast<CRegion>(a.get());
        if (!automatic || automatic->GetLayer() != 1)
            continue;
        for (const auto& b : g_ElementList) {
            const auto* placed = DynamicDowncast<CRegion>(b.get());
            if (!placed || placed->GetLayer() != 0 || !automatic->GetRect().Meets(placed->GetRect()))
                continue;
            const CRect u = CRect::Union(automatic->GetRect(), placed->GetRect());
            automatic->SetRect(1, u.left, u.top, u.right, u.bottom);
        }
    }
    if (g_DesignWnd)
        g_DesignWnd->InvalidateDeviceRect(CRect(-0x3FFFFFFF, -0x3FFFFFFF, 0x3FFFFFFF, 0x3FFFFFFF), true);
}
