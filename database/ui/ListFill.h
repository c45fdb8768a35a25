#pragma once

class QComboBox;
class QListWidget;
class CFilterList;
class CDatabaseLink;
class CListCtrlEx;
struct tagLISTFILL;

// Puts a filler's entries into a box: each entry's item data under
// Qt::UserRole, and its selection (none when -1).
void ApplyListFill(QComboBox* box, const tagLISTFILL& fill);
void ApplyListFill(QListWidget* list, const tagLISTFILL& fill);
// The record navigator's drop-down: the list is replaced while the text the
// operator typed and its selection stay as they were.
void ApplyRecordFill(QComboBox* box, const tagLISTFILL& fill);
// The filter names of the list (with the no-filter entry when asked); answers
// their number, 0 leaving the box empty.
int FillFilterCombo(QComboBox* box, const CFilterList& list, bool withNone);
// The wizard's field list: columns field (string 63019) and type (63020),
// one row per field of the link's records with its type word, both columns
// sized to their texts, the key field's row selected.
void FillFieldList(CDatabaseLink& link, CListCtrlEx* list);
