#pragma once

// The window speaks Japanese whatever the locale, Qt's own buttons and
// dialogs included. Qt's Japanese translation gives most of their texts; the
// buttons the window shows get theirs from here as well, so that they read
// Japanese even where that translation is not installed.

#include <QDialogButtonBox>

class QFileDialog;
class QMessageBox;

// はい, いいえ, キャンセル, 閉じる, ...; empty for a button the window never shows.
QString japaneseButtonText(QDialogButtonBox::StandardButton button);
void setJapaneseButtonTexts(QDialogButtonBox& box);
void setJapaneseButtonTexts(QMessageBox& box);
// The labels and buttons of a save dialog.
void setJapaneseLabels(QFileDialog& dialog);
