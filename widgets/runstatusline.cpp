/*
 * A flat text button that keeps the last report and opens it in a modal dialog. showReport stores
 * the text, and a click reads that stored copy.
 */
#include "runstatusline.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QVBoxLayout>

RunStatusLine::RunStatusLine(QWidget* parent) : QToolButton(parent)
{
    setAutoRaise(true);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    // There is nothing to open until showReport delivers a text.
    setEnabled(false);
    connect(this, &QToolButton::clicked, this, &RunStatusLine::openReport);
}

void RunStatusLine::showReport(const QString& summary, const QString& fullText)
{
    m_fullText = fullText;
    setText(summary);
    setToolTip(summary);
    // With an empty report the summary still shows, but cannot be clicked.
    setEnabled(!fullText.isEmpty());
}

void RunStatusLine::openReport()
{
    QDialog dialog(window());
    dialog.setWindowTitle(QApplication::applicationDisplayName());
    auto* text = new QPlainTextEdit(m_fullText, &dialog);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    // Close has the reject role, so the box emits rejected and never accepted.
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(text);
    layout->addWidget(buttons);
    dialog.resize(560, 320);
    dialog.exec();
}
