#include "database/ui/ListFill.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include "database/DatabaseLink.h"
#include "database/FilterList.h"
#include "app/ui/ListCtrlEx.h"
#include "platform/WaitCursor.h"

void ApplyListFill(QComboBox* box, const tagLISTFILL& fill)
{
    box->clear();
    for (qsizetype i = 0; i < fill.entries.size(); ++i)
        box->addItem(fill.entries[i], i < fill.itemData.size() ? QVariant(fill.itemData[i]) : QVariant(qint64(0)));
    box->setCurrentIndex(fill.selection);
}

void ApplyListFill(QListWidget* list, const tagLISTFILL& fill)
{
    list->clear();
    for (qsizetype i = 0; i < fill.entries.size(); ++i) {
        auto* item = new QListWidgetItem(fill.entries[i], list);
        item->setData(Qt::UserRole, i < fill.itemData.size() ? QVariant(fill.itemData[i]) : QVariant(qint64(0)));
    }
    list->setCurrentRow(fill.selection);
}

void ApplyRecordFill(QComboBox* box, const tagLISTFILL& fill)
{
    QLineEdit* edit = box->lineEdit();
    const QString text = edit ? edit->text() : box->currentText();
    const int start = edit ? edit->selectionStart() : -1;
    const int length = edit ? edit->selectionLength() : 0;
    const int cursor = edit ? edit->cursorPosition() : 0;
    const bool blocked = box->blockSignals(true);
    box->clear();
    for (qsizetype i = 0; i < fill.entries.size(); ++i)
        box->addItem(fill.entries[i], i < fill.itemData.size() ? QVariant(fill.itemData[i]) : QVariant(qint64(0)));
    box->setCurrentIndex(-1);
    if (edit) {
        edit->setText(text);
        if (start >= 0)
            edit->setSelection(start, length);
        else
            edit->setCursorPosition(cursor);
    }
    box->blockSignals(blocked);
}

int FillFilterCombo(QComboBox* box, const CFilterList& list, bool withNone)
{
    tagLISTFILL fill;
    const int count = list.FillCombo(fill, withNone);
    ApplyListFill(box, fill);
    return count;
}

void FillFieldList(CDatabaseLink& link, CListCtrlEx* list)
{
    CWaitCursor wait;
    list->Reset();
    list->InsertColumnFromResource(0, 63019, CListCtrlEx::LVCFMT_LEFT, -1);
    list->InsertColumnFromResource(1, 63020, CListCtrlEx::LVCFMT_LEFT, -1);
    QList<tagFIELDSCHEMA> rows;
    int selection = -1;
    link.FillFieldList(rows, selection);
    for (qsizetype i = 0; i < rows.size(); ++i) {
        list->AddItem(int(i), 0, rows[i].name);
        list->AddItem(int(i), 1, rows[i].type);
    }
    list->AutoSizeColumn(0);
    list->AutoSizeColumn(1);
    if (selection >= 0)
        list->SelectItem(selection);
}
