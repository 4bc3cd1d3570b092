// Paints a small picture stretched over a large image, as a video cell draws its idle picture. No
// code of this project: Qt Gui splits the work across its global thread pool, hands the parts over
// through its futex-based QMutex and waits for them on a futex-based QSemaphore, so the checker
// sees Qt's allocations on this thread freed and copied on the pool's threads with nothing in
// between. Built with cmake/TsanQtPainting.cpp, Qt paints on this thread and nothing is reported.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QImage picture(64, 48, QImage::Format_ARGB32);
    picture.fill(Qt::darkBlue);
    QImage cell(800, 600, QImage::Format_ARGB32_Premultiplied);
    for (int i = 0; i < 3; ++i) {
        QPainter painter(&cell);
        painter.drawImage(QPointF(2.0, 2.0),
                          picture.scaled(796, 596, Qt::IgnoreAspectRatio, Qt::FastTransformation));
    }
    return cell.pixel(400, 300) == picture.pixel(0, 0) ? 0 : 1;
}
