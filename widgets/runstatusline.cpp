/*
 * A button painted as a line of text that opens a report in a dialog. showReport stores the texts
 * and enables the button only when there is a full text; that enabled state then decides the
 * colour, the cursor and whether a click reaches openReport.
 */
#include "runstatusline.h"

#include "japanesebuttons.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QStyleOptionFocusRect>
#include <QVBoxLayout>

namespace {

constexpr int kMargin = 4;

} // namespace

RunStatusLine::RunStatusLine(QWidget* parent) : QAbstractButton(parent)
{
    // Reached by Tab only; a mouse click does not take the focus.
    setFocusPolicy(Qt::TabFocus);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setEnabled(false);
    updateCursor();
    connect(this, &QAbstractButton::clicked, this, &RunStatusLine::openReport);
}

void RunStatusLine::showReport(const QString& summary, const QString& fullText)
{
    m_fullText = fullText;
    setText(summary);
    setToolTip(summary);
    // A disabled button emits no clicked, so openReport never runs with an empty report. A summary
    // without a full text still shows, dimmed.
    setEnabled(!fullText.isEmpty());
    update();
}

void RunStatusLine::clear()
{
    showReport(QString(), QString());
}

QRect RunStatusLine::textRect() const
{
    return rect().adjusted(kMargin, 0, -kMargin, 0);
}

QString RunStatusLine::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, textRect().width());
}

QSize RunStatusLine::sizeHint() const
{
    // Adds back the margins textRect takes off: a text 100 wide asks for 108, which leaves 100 and
    // elides nothing.
    return {fontMetrics().horizontalAdvance(text()) + 2 * kMargin, fontMetrics().height() + 2};
}

void RunStatusLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // A link's colour while there is a report to open; dimmed text without one.
    const QPalette::ColorRole role = isEnabled() ? QPalette::Link : QPalette::WindowText;
    // The Active group is named outright, so the link keeps its colour when the window is
    // inactive.
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, role));
    painter.drawText(textRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shownText());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}

void RunStatusLine::changeEvent(QEvent* event)
{
    // The event arrives after the state has changed, so updateCursor reads the new one.
    if (event->type() == QEvent::EnabledChange)
        updateCursor();
    QAbstractButton::changeEvent(event);
}

void RunStatusLine::updateCursor()
{
    if (isEnabled())
        setCursor(Qt::PointingHandCursor);
    else
        unsetCursor();
}

void RunStatusLine::openReport()
{
    QDialog dialog(window());
    dialog.setWindowTitle(QApplication::applicationDisplayName());
    // The editor gets the text as it is now; a later showReport does not alter an open dialog.
    auto* text = new QPlainTextEdit(m_fullText, &dialog);
    text->setReadOnly(true);
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, &dialog);
    setJapaneseButtonTexts(*buttons);
    // Close has the reject role, so it arrives as rejected; without this connection the button
    // would not end the dialog.
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(text);
    layout->addWidget(buttons);
    dialog.resize(560, 320);
    dialog.exec();
}
