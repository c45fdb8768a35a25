#pragma once

#include <QDialog>

class CSignData;
class QLabel;
class QLineEdit;

// The label properties dialog (template 201): the label file's name, folder,
// size, times and version, and the label's three property texts, which OK
// writes back into the document. CSignData::EditProperties runs it.
class CSignProperties : public QDialog
{
    Q_OBJECT
public:
    explicit CSignProperties(QWidget* parent = nullptr);

    // Fills the dialog from the document; set before it is shown.
    void SetDocument(CSignData* document);

    void accept() override;

private:
    QLabel* AddFact(int controlId, const QString& caption);

    CSignData* m_document = nullptr;
    QLabel* m_name;
    QLabel* m_folder;
    QLabel* m_size;
    QLabel* m_created;
    QLabel* m_written;
    QLabel* m_accessed;
    QLabel* m_versionCaption;
    QLabel* m_version;
    QLineEdit* m_text1;
    QLineEdit* m_text2;
    QLineEdit* m_text3;
};
