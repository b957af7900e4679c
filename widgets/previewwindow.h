#pragma once

// A small window beside the main one with a picture of a sheet as the host
// would plot it; the window follows the drawing list's current row, and its
// picture fills the window at any size.

#include <QTimer>
#include <QWidget>

class QLabel;

class PreviewWindow : public QWidget
{
    Q_OBJECT

public:
    explicit PreviewWindow(QWidget* parent = nullptr);
    // The picture's room, in pixels: what to ask the host for. Laid out at
    // the window's size before it is first shown.
    QSize pictureSize() const;
    // title: the drawing; png: its picture, or why there is none.
    void showPicture(const QString& title, const QByteArray& png);
    void showReason(const QString& title, const QString& why);
    // The picture shown, null when a reason is shown instead.
    QPixmap picture() const;
    // How long a resize must rest before a new picture is asked for.
    void setResizeDelay(int ms) { m_resized.setInterval(ms); }

Q_SIGNALS:
    // The picture's room changed and has stayed so for the resize delay.
    void pictureSizeChanged(const QSize& size);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* m_picture;
    QTimer m_resized;
    QSize m_asked; // the room of the last picture or reason shown
};
