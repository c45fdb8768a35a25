/*
 * Asks one question that a single click answers: a media button stores its choice and accepts,
 * Cancel rejects. A cancelled dialog leaves m_choice at 0, the value for continuous media, so only
 * the dialog's result tells the two apart.
 */
#include "printing/ui/MediaSelection.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

MediaSelection::MediaSelection(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("321"));
    setWindowTitle(tr("Media Tracking"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Which media is loaded in the printer?"), this));
    auto choose = [this, layout](int id, int choice, const QString& text) {
        auto* button = new QPushButton(text, this);
        button->setObjectName(QString::number(id));
        // Push buttons in a dialog are auto-default, so otherwise Return could pick a medium.
        button->setAutoDefault(false);
        layout->addWidget(button);
        connect(button, &QPushButton::clicked, this, [this, choice] {
            // Stored before accept(), whose signals may already lead to a read of it.
            m_choice = choice;
            accept();
        });
    };
    choose(1016, 0, tr("&Continuous media"));
    choose(1017, 1, tr("&Labels with gaps, notches or marks"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}
