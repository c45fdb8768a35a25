#pragma once

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The allergen editor: adds, replaces and removes allergens and exceptions of
// g_AllergenList directly; OK and Cancel only close it, every change stays.
class ManageAllergenDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ManageAllergenDlg(QWidget* parent = nullptr);

    void FillEntryList();
    void FillExceptionList();

    // Commands of the buttons and edit fields.
    void OnAddAllergen();
    void OnReplaceAllergen();
    void OnRemoveAllergens();
    void OnAddException();
    void OnRemoveExceptions();
    void OnAllergenEditChanged();
    void OnExceptionEditChanged();
    void OnAllergenSelectionChanged();
    void OnExceptionSelectionChanged();

    QListWidget* m_allergenList; // 1214
    QLineEdit* m_allergenEdit; // 1219
    QPushButton* m_addAllergen; // 1215
    QPushButton* m_replaceAllergen; // 1216
    QPushButton* m_removeAllergen; // 1217
    QPushButton* m_unused; // 1218
    QLabel* m_allergenMessage; // 1222
    QListWidget* m_exceptionList; // 1627
    QLineEdit* m_exceptionEdit; // 1628
    QPushButton* m_addException; // 1629
    QPushButton* m_removeException; // 1631
    QLabel* m_exceptionMessage; // 1630

private:
    // Looks the text up as a whole item ignoring case and selects it, or
    // drops a single selection; answers whether it was found.
    static bool SelectMatchingItem(QListWidget* list, const QString& text);
    bool m_editing = false;
};
