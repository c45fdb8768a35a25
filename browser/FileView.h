#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

#include "browser/CommandTarget.h"
#include "browser/ShellItem.h"

class QFileIconProvider;
class QFileSystemWatcher;
class QTimer;

class QListView;
class QProcess;
class QStandardItemModel;
struct MessageRequest;
class QTreeView;

namespace halvane
{
class CBrowseView;
class CPreferenceDlg;
class CThumbList;

// The right pane: the folder selected in the tree as thumbnails (the
// thumbnail pane over the list) or as a list in one of three kinds (small
// icons, list, details), with labels only or all files. Opening a label
// prints it through the designer.
class CFileView : public QWidget, public CCommandTarget
{
    Q_OBJECT
public:
    // The view and sort modes come from the profile; an OEM file that hides
    // the explorer adds 8 to the view mode.
    explicit CFileView(int showExplorer, QWidget* parent = nullptr);
    // Writes the view and sort modes, and the column widths when the kind
    // is details.
    ~CFileView() override;

    // The tree whose selected folder Refresh shows and where a folder opens.
    void SetTree(CBrowseView* tree) { m_tree = tree; }

    // Fills the pane from the folder (empty: nothing to show): the thumbnail
    // pane in kind 0, else the list. Files made or removed in the folder
    // while it shows fill it again.
    void Populate(const QString& folder);
    // Populate with the tree's selected folder; nothing when none is selected.
    void Refresh();
    // Selects the item whose whole name equals the name (exactly, else
    // ignoring case); false when the list has none.
    bool SelectFile(const QString& name);
    const QString& Folder() const { return m_folder; }

    // Prints the label through the designer: "quorvane" of the program
    // folder with "/p" and the path, the login handed over on its standard
    // input. The window waits minimised with its input disabled until the
    // designer ends, and is then restored; a failure to start, a crash and a
    // status other than 0 are reported with the label and the reason; a
    // print the operator cancelled (status 5) with what the designer said it
    // printed. False when the label was not printed in full or another print
    // runs.
    bool PrintLabel(const QString& path);
    // True while PrintLabel waits for the designer.
    static bool IsPrinting();
    // The designer's process while PrintLabel waits (tests end it).
    static QProcess* PrintProcess();
    // The program PrintLabel starts; the program folder's "quorvane" unless
    // set (tests).
    static void SetProgramPath(const QString& path);
    static QString ProgramPath();

    bool OnCommand(int id) override;
    bool OnUpdateCommand(int id, bool& enabled, bool& checked) const override;
    // A click on the header of a details column.
    void OnColumnClick(int column);
    // A double click on the first selected item: a folder opens in the tree,
    // a file prints.
    void OnDoubleClick();
    // The thumbnail size dialog, then the thumbnail pane laid out again.
    void OnPreferences();
    using PreferenceRunner = std::function<int(CPreferenceDlg& dialog)>;
    static void SetPreferenceRunner(PreferenceRunner runner);

    // The items in the order shown, and the texts of their columns.
    int ItemCount() const { return int(m_items.size()); }
    const tagSHELLITEM& Item(int row) const { return m_items[size_t(row)]; }
    QString ItemText(int row, int column) const;
    // The row of the selected item, or -1.
    int CurrentRow() const;
    void SetCurrentRow(int row);
    int ViewKind() const { return m_nViewMode & 3; }
    int ColumnWidth(int column) const;
    void SetColumnWidth(int column, int width);

    QListView* ListView() const { return m_list; }
    QTreeView* DetailsView() const { return m_details; }
    CThumbList* ThumbList() const { return m_thumbs; }

    // Bits 0 and 1: the view kind (0 thumbnails, 1 small icons, 2 list,
    // 3 details); 4: all files; 8: the folder tree is hidden.
    int m_nViewMode = 0;
    // Bits 0 and 1: the sort column (0 name, 1 size, 2 type, 3 modified);
    // 4: descending.
    int m_nSortMode = 0;

signals:
    // A print run ended, its window restored (the frame closes then when it
    // was asked to while it waited).
    void PrintEnded();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The details' type of an entry: label files by their own name.
    static QString TypeName(const QFileIconProvider& provider, const tagSHELLITEM& item);
    void SetViewKind(int kind);
    void ApplyViewKind();
    void Sort();
    void FillModel();
    // Runs the designer on the label and waits; false with the report of why
    // nothing was printed, or with none when the wait was cut short.
    bool PrintLabelUnderWait(const QString& path, const QString& program, MessageRequest& failure);

    CBrowseView* m_tree = nullptr;
    QStandardItemModel* m_model;
    QListView* m_list;
    QTreeView* m_details;
    CThumbList* m_thumbs;
    QString m_folder;
    std::vector<tagSHELLITEM> m_items;
    // The folder shown is watched; a burst of changes fills the pane once.
    QFileSystemWatcher* m_watcher;
    QTimer* m_changed;
};
}
