#pragma once

#include <QChar>
#include <QDialog>

#include "model/LogFont.h"

class QComboBox;
class QListWidget;
class QListWidgetItem;

// The symbol picker: a face from the scalable system faces and one of its
// characters, codes 33 to 254, shown in that face. After OK the caller reads
// the character and the font.
class CSymbolSelect : public QDialog
{
    Q_OBJECT
public:
    explicit CSymbolSelect(QWidget* parent = nullptr);

    QChar GetCharacter() const { return m_character; }
    const CLogFont& GetFont() const { return m_font; }
    QListWidget* FaceList() const { return m_faces; }
    QComboBox* CharacterList() const { return m_characters; }

    void accept() override;

    // The first and last character codes offered.
    static constexpr int kFirstCode = 33;
    static constexpr int kLastCode = 254;

private:
    void FillCharacters();
    void OnFaceChanged();

    CLogFont m_font;
    QListWidget* m_faces = nullptr;
    QComboBox* m_characters = nullptr;
    QChar m_character;
    int m_rememberedFace = -1;
    bool m_initialising = true;
};
