/*
 * Shows either a picture or a text in one label, each replacing the other. showPicture decodes the
 * PNG bytes and hands over to showReason when that fails.
 */
#include "previewwindow.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

PreviewWindow::PreviewWindow(QWidget* parent) : QWidget(parent, Qt::Tool)
{
    setObjectName(QStringLiteral("PreviewWindow"));
    m_picture = new QLabel(this);
    m_picture->setObjectName(QStringLiteral("PreviewPicture"));
    m_picture->setAlignment(Qt::AlignCenter);
    // An explicit minimum overrides the label's own size hint, which would keep the window from
    // shrinking below the current pixmap.
    m_picture->setMinimumSize(160, 120);
    m_picture->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(m_picture);
    resize(440, 330);
}

QSize PreviewWindow::pictureSize() const
{
    const QSize room = m_picture->contentsRect().size();
    // A label without width or height gives 420 x 297, so the result is never empty.
    return room.isEmpty() ? QSize(420, 297) : room;
}

void PreviewWindow::showPicture(const QString& title, const QByteArray& png)
{
    QPixmap picture;
    // Empty or damaged bytes end here, and the reason replaces the earlier picture.
    if (!picture.loadFromData(png, "PNG")) {
        showReason(title, QStringLiteral("プレビューを読めません"));
        return;
    }
    setWindowTitle(QStringLiteral("プレビュー - ") + title);
    m_picture->setPixmap(picture);
}

void PreviewWindow::showReason(const QString& title, const QString& why)
{
    setWindowTitle(QStringLiteral("プレビュー - ") + title);
    m_picture->setPixmap(QPixmap());
    m_picture->setText(why);
}

QPixmap PreviewWindow::picture() const
{
    return m_picture->pixmap();
}
