#pragma once

// A small window beside the main one with a picture of a sheet as the host
// would plot it; the window follows the drawing list's current row.

#include <QWidget>

class QLabel;

class PreviewWindow : public QWidget
{
    Q_OBJECT

public:
    explicit PreviewWindow(QWidget* parent = nullptr);
    // The picture's room, in pixels: what to ask the host for.
    QSize pictureSize() const;
    // title: the drawing; png: its picture, or why there is none.
    void showPicture(const QString& title, const QByteArray& png);
    void showReason(const QString& title, const QString& why);
    // The picture shown, null when a reason is shown instead.
    QPixmap picture() const;

private:
    QLabel* m_picture;
};
