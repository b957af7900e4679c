/*
 * Shows a picture or a line of text in one label and reports when the room for it has changed.
 * Both show methods note the current room in m_asked. Each later resize restarts the timer, and
 * its timeout compares the new room with m_asked before it emits the signal.
 */
#include "previewwindow.h"

#include <QLabel>
#include <QLayout>
#include <QPixmap>
#include <QVBoxLayout>

PreviewWindow::PreviewWindow(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("PreviewWindow"));
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("PreviewPicture"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(160, 120);
    // The picture follows the window, never the other way round.
    m_picture->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_picture->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_picture);
    resize(440, 330);
    // A drag sends many sizes; one picture is asked for when it rests.
    m_resized.setSingleShot(true);
    m_resized.setInterval(150);
    connect(&m_resized, &QTimer::timeout, this, [this] {
        // A window dragged out and back to its old size within the delay asks for nothing.
        if (pictureSize() != m_asked)
            Q_EMIT pictureSizeChanged(pictureSize());
    });
}

QSize PreviewWindow::pictureSize() const
{
    // Before the first show the label has not been laid out yet.
    layout()->activate();
    // At 440 by 330 the margins of 4 leave 432 by 322.
    return m_picture->contentsRect().size();
}

void PreviewWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // m_asked is empty until something has been shown, so the first layout starts no timer.
    if (!m_asked.isEmpty())
        m_resized.start();
}

void PreviewWindow::showPicture(const QString& title, const QByteArray& png)
{
    QPixmap picture;
    if (!picture.loadFromData(png, "PNG")) {
        showReason(title, QStringLiteral("プレビューを読めません"));
        return;
    }
    setWindowTitle(QStringLiteral("プレビュー - ") + title);
    m_picture->setPixmap(picture);
    m_asked = pictureSize();
}

void PreviewWindow::showReason(const QString& title, const QString& why)
{
    setWindowTitle(QStringLiteral("プレビュー - ") + title);
    m_picture->setPixmap(QPixmap());
    m_picture->setText(why);
    m_asked = pictureSize();
}

QPixmap PreviewWindow::picture() const
{
    return m_picture->pixmap();
}
