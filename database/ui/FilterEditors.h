#pragma once

#include <QDialog>
#include <QString>

#include "database/DatabaseLink.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The condition editor: the query text of a copy of a link, edited freely and
// tested on the copy. The caller makes the copy, opens it with a query, runs
// the dialog and on OK reads the copy's query text with its sort. Widgets
// carry their control numbers as object names.
class CFilterDialog2 : public QDialog {
    Q_OBJECT
public:
    explicit CFilterDialog2(QWidget* parent = nullptr);

    CDatabaseLink& Link() { return m_link; }
    void OnInitDialog();
    int DoModal();

    void OnQueryChanged();
    void OnTest();
    void OnRestore();

    QPlainTextEdit* QueryEdit() const { return m_query; }
    QPushButton* TestButton() const { return m_test; }
    QPushButton* RestoreButton() const { return m_restore; }
    QPushButton* OkButton() const { return m_ok; }

    QString m_text;        // as last read from 1344
    QString m_openingText; // when the dialog opened

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowQuery(const QString& text);

    CDatabaseLink m_link;
    QPlainTextEdit* m_query;
    QPushButton* m_test;
    QPushButton* m_restore;
    QPushButton* m_ok;
};

// The search editor: up to three terms, each asking that a chosen field start
// with a text, joined by AND and tested on a copy of a link. The field combo
// boxes list the fields of the label's link (labelLink, by default the
// label's own).
class CFilterDialog3 : public QDialog {
    Q_OBJECT
public:
    explicit CFilterDialog3(QWidget* parent = nullptr, CDatabaseLink* labelLink = nullptr);

    CDatabaseLink& Link() { return m_link; }
    void OnInitDialog();
    int DoModal();

    void OnSearchChanged();
    void OnTest();
    void OnClear();
    // The condition of the search texts as they stand in the controls.
    QString BuildCondition();

    QComboBox* FieldCombo(int i) const { return m_fields[i]; }
    QLineEdit* SearchEdit(int i) const { return m_texts[i]; }
    QLabel* CountLabel() const { return m_countLabel; }
    QLineEdit* QueryShown() const { return m_query; }
    QPushButton* TestButton() const { return m_test; }
    QPushButton* ClearButton() const { return m_clear; }
    QPushButton* OkButton() const { return m_ok; }

    QString m_search[3];
    int m_count = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ReadControls();
    void ShowControls();
    void UpdateButtons();

    CDatabaseLink m_link;
    CDatabaseLink& m_labelLink;
    QComboBox* m_fields[3];
    QLineEdit* m_texts[3];
    QLabel* m_countLabel;
    QLineEdit* m_query;
    QPushButton* m_test;
    QPushButton* m_clear;
    QPushButton* m_ok;
};
