// A small window for the robot's own test: what is done to it shows on standard error.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <vx/messages.h>

namespace {

// Each line is flushed at once, so a test reading standard error sees it while the window is still
// running.
void say(const QString &text)
{
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(stderr);
}

// Each button's object name equals its text, so it can be found by name. The handler runs in the
// button's context, and the connection ends when the button is destroyed.
QPushButton *button(QWidget *parent, const char *name, const std::function<void()> &onClick)
{
    auto *b = new QPushButton(QString::fromLatin1(name), parent);
    b->setObjectName(QString::fromLatin1(name));
    parent->layout()->addWidget(b);
    QObject::connect(b, &QPushButton::clicked, b, onClick);
    return b;
}

} // namespace

// The object names main, box, echo, late and the button names let a test find each widget; the
// lines on standard error report what was done to them.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setObjectName(QStringLiteral("main"));
    new QVBoxLayout(&window);
    auto *box = new QLineEdit(&window);
    box->setObjectName(QStringLiteral("box"));
    auto *echo = new QLabel(&window);
    echo->setObjectName(QStringLiteral("echo"));
    window.layout()->addWidget(box);
    window.layout()->addWidget(echo);

    button(&window, "copy", [&] {
        echo->setText(box->text());
        say(QStringLiteral("COPIED ") + box->text());
    });
    button(&window, "ask", [] {
        vx::MessageService::msgBox(QStringLiteral("Go on?"), vx::MsgButtons::YesNo, vx::MsgIcon::Question,
                                   QStringLiteral("Target"));
        // ANSWERED is written only after msgBox returns.
        say(QStringLiteral("ANSWERED"));
    });
    // Works for a while, serving events as it goes.
    button(&window, "busy", [] {
        say(QStringLiteral("BUSY START"));
        QElapsedTimer clock;
        clock.start();
        // Serves events in slices of at most 10 ms for about 300 ms, so the window keeps
        // responding while busy.
        while (clock.elapsed() < 300)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        say(QStringLiteral("BUSY END"));
    });
    // Shows the robot's variables as a program started by this one sees them.
    button(&window, "child", [] {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Both values are printed in brackets, so an empty or unset variable shows as [].
        p.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"),
                                            QStringLiteral("echo \"CHILD [$VELTRIX_ROBOT] [$LD_PRELOAD]\" >&2")});
        p.waitForFinished();
    });
    // The button is disabled, so OFF CLICKED on standard error would mean a click reached a
    // disabled button.
    button(&window, "off", [] { say(QStringLiteral("OFF CLICKED")); })->setEnabled(false);
    // Shown a while after the window.
    auto *late = new QLabel(QStringLiteral("late"), &window);
    late->setObjectName(QStringLiteral("late"));
    window.layout()->addWidget(late);
    late->hide();
    // The timer starts before window.show(), so the label appears about 300 ms after startup.
    QTimer::singleShot(300, late, [late] {
        say(QStringLiteral("LATE SHOWN"));
        late->show();
    });

    window.show();
    // With --quit-after N the application quits after N ms. A number that does not parse gives 0,
    // which quits at the first pass of the event loop.
    if (argc > 2 && QByteArray(argv[1]) == "--quit-after")
        QTimer::singleShot(QByteArray(argv[2]).toInt(), &app, &QApplication::quit);
    return app.exec();
}
