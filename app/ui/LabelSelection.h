#pragma once

#include <QDialog>
#include <QString>

class CListCtrlEx;
class CThumbList;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedLayout;
class QToolButton;

// The label browser (template 259): the label files of one folder as a grid
// of thumbnails or as a list in one of three list views, with moving between
// folders and sorting by name, size or date. It ends with the chosen label.
class LabelSelection : public QDialog
{
    Q_OBJECT
public:
    enum ViewMode { kThumbnails = 0, kSmallIcons = 1, kList = 2, kDetails = 3 };
    // Sort mode: bits 0-1 the column (0 name, 1 size, 2 date), bit 2 reversed.
    enum { kSortColumnMask = 3, kSortReversed = 4 };

    // Reads the folder, view mode and sort mode from the profile.
    explicit LabelSelection(QWidget* parent = nullptr);
    // Stores the folder once more, whatever ended the dialog.
    ~LabelSelection() override;

    // IDOK with the result path set, or IDCANCEL.
    int DoModal();
    QString GetResultPath() const { return m_resultPath; }

    // Set before the dialog is shown (the browse command starts in the samples folder).
    void SetFolder(const QString& folder) { m_folder = folder; }
    QString GetFolder() const { return m_folder; }
    int GetViewMode() const { return m_viewMode; }
    int GetSortMode() const { return m_sortMode; }

    // Makes the folder current and fills the view.
    void ChangeFolder(const QString& folder);
    // Fills the current view from the current folder.
    void Refresh();
    // Writes the view and sort modes, the column widths (details view only)
    // and the folder (when not empty) to the profile.
    void SaveSettings();
    // The list's order of two entries of the thumbnail array (their indices):
    // negative when the first comes first.
    static int CompareItems(qlonglong first, qlonglong second, int sortMode);
    // A view button's action.
    void SetViewMode(int mode);
    // A click on a column header of the details view.
    void OnColumnClick(int column);
    // The first fill, which the dialog starts 300 ms after it is shown.
    void OnTimer();
    // The browse button: a label or a folder through the file dialog.
    void OnBrowse();
    void OnUp();

    CThumbList* ThumbList() const { return m_thumbList; }
    CListCtrlEx* ListCtrl() const { return m_list; }
    QListView* IconView() const { return m_iconView; }
    QLineEdit* FolderEdit() const { return m_folderEdit; }
    QLabel* CountLabel() const { return m_count; }
    // The paths of the list's items in their shown order.
    QStringList ListedPaths() const;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void OnInitDialog();
    void ShowListKind();
    void SortList();
    void EndWithPath(const QString& path);
    void OnItemActivated(qlonglong itemData);

    QString m_resultPath;
    QString m_folder;
    bool m_firstInit = true;
    bool m_initialised = false;
    int m_viewMode = 0;
    int m_sortMode = 0;
    int m_timerId = 0;

    QLineEdit* m_folderEdit = nullptr;
    QToolButton* m_up = nullptr;
    QPushButton* m_browse = nullptr;
    QToolButton* m_viewButtons[4] = {};
    QStackedLayout* m_stack = nullptr;
    CListCtrlEx* m_list = nullptr;
    QListView* m_iconView = nullptr;
    CThumbList* m_thumbList = nullptr;
    QLabel* m_count = nullptr;
};
