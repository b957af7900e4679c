/*
 * Puts fixed Japanese texts on dialog buttons and file dialog labels. One switch maps standard
 * buttons to their texts, and the setters for button boxes and message boxes both look up each of
 * their buttons in it.
 */
#include "japanesebuttons.h"

#include <QAbstractButton>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>

QString japaneseButtonText(QDialogButtonBox::StandardButton button)
{
    switch (button) {
    case QDialogButtonBox::Ok: return QStringLiteral("OK");
    case QDialogButtonBox::Cancel: return QStringLiteral("キャンセル");
    case QDialogButtonBox::Yes: return QStringLiteral("はい(&Y)");
    case QDialogButtonBox::No: return QStringLiteral("いいえ(&N)");
    case QDialogButtonBox::Close: return QStringLiteral("閉じる(&C)");
    case QDialogButtonBox::Save: return QStringLiteral("保存(&S)");
    case QDialogButtonBox::Open: return QStringLiteral("開く(&O)");
    case QDialogButtonBox::Abort: return QStringLiteral("中止");
    case QDialogButtonBox::Retry: return QStringLiteral("再試行");
    case QDialogButtonBox::Ignore: return QStringLiteral("無視");
    // An empty text tells both setters to leave the button as it is. Custom buttons, which have no
    // standard value, end here too.
    default: return QString();
    }
}

void setJapaneseButtonTexts(QDialogButtonBox& box)
{
    for (QAbstractButton* b : box.buttons())
        if (const QString text = japaneseButtonText(box.standardButton(b)); !text.isEmpty())
            b->setText(text);
}

void setJapaneseButtonTexts(QMessageBox& box)
{
    for (QAbstractButton* b : box.buttons()) {
        // The two Qt enums give the buttons listed above the same values, so a cast is enough to
        // share the switch.
        const auto which = static_cast<QDialogButtonBox::StandardButton>(box.standardButton(b));
        if (const QString text = japaneseButtonText(which); !text.isEmpty())
            b->setText(text);
    }
}

void setJapaneseLabels(QFileDialog& dialog)
{
    dialog.setLabelText(QFileDialog::LookIn, QStringLiteral("場所:"));
    dialog.setLabelText(QFileDialog::FileName, QStringLiteral("ファイル名:"));
    dialog.setLabelText(QFileDialog::FileType, QStringLiteral("ファイルの種類:"));
    // The label follows the accept mode at the time of the call, so the mode has to be set on the
    // dialog first.
    dialog.setLabelText(QFileDialog::Accept, dialog.acceptMode() == QFileDialog::AcceptSave ? QStringLiteral("保存")
                                                                                            : QStringLiteral("開く"));
    dialog.setLabelText(QFileDialog::Reject, QStringLiteral("キャンセル"));
}
