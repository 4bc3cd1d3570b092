// A grid of native child windows resized on an X server, as the live view's grid is. No code of
// this project: on xcb, Qt's accessibility bridge opens the D-Bus session connection, whose thread
// takes requests that the main thread posts and deletes them after the futex-based hand-over the
// checker does not see, so the events read as freed on one thread and made on another inside Qt
// Core. With ignore_noninstrumented_modules=1 nothing is reported.
#include <QApplication>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget top;
    auto* grid = new QGridLayout(&top);
    for (int i = 0; i < 16; ++i) {
        auto* cell = new QWidget;
        cell->setAttribute(Qt::WA_NativeWindow);
        grid->addWidget(cell, i / 4, i % 4);
    }
    top.show();
    QElapsedTimer clock;
    clock.start();
    int step = 0;
    while (clock.elapsed() < 3000) {
        top.resize(400 + (step % 7) * 30, 300 + (step % 5) * 20);
        ++step;
        app.processEvents(QEventLoop::AllEvents, 20);
    }
    return 0;
}
