// A stand-in for the person at the register, for end-to-end tests of the built executable.
// Loaded into it with LD_PRELOAD; it does nothing unless PLEDGEBOOK_ROBOT holds steps.
//
// Steps are separated by line breaks; each waits until its widget exists (and, for
// "expect", until the text matches), then acts:
//   click <path>            clicks a button (as a mouse click would: the clicked signal)
//   set <path> <text>       sets a box's text
//   expect <path> <text>    waits for a box's text
//   gone <path>             waits until the widget is closed (or was never there)
// A path is an object name, or names separated by "/" where each is looked for below the
// one before ("frmBuyStock/MyButton3"). Each step is announced on standard error as
// "ROBOT <step>"; a step that cannot be done within 20 s is reported as "ROBOT STUCK <step>".
#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace {

QWidget *find(const QString &path)
{
    const QStringList names = path.split(QLatin1Char('/'));
    QWidget *found = nullptr;
    for (QWidget *w : QApplication::allWidgets()) {
        if (w->objectName() == names.first()) {
            found = w;
            break;
        }
    }
    for (int i = 1; found && i < names.size(); ++i)
        found = found->findChild<QWidget *>(names[i]);
    return found;
}

void say(const QString &text)
{
    std::fprintf(stderr, "ROBOT %s\n", qPrintable(text));
    std::fflush(stderr);
}

class Robot : public QObject {
public:
    explicit Robot(QStringList steps) : QObject(qApp), m_steps(std::move(steps))
    {
        connect(&m_timer, &QTimer::timeout, this, &Robot::tick);
        m_timer.start(50);
        m_sinceStep.start();
    }

private:
    // Runs the steps whose widgets are there. A step's action may serve events (a wait for
    // another program, a modal window) and with them this tick again: the step counts as
    // done before it acts.
    void tick()
    {
        while (m_next < m_steps.size()) {
            const QString step = m_steps[m_next];
            const QString verb = step.section(QLatin1Char(' '), 0, 0);
            QWidget *target = find(step.section(QLatin1Char(' '), 1, 1));
            const QString text = step.section(QLatin1Char(' '), 2);
            const bool ready = verb == QLatin1String("gone")
                                   ? !target || !target->isVisible()
                                   : target && target->isEnabled()
                                         && (verb != QLatin1String("expect")
                                             || target->property("text").toString() == text);
            if (!ready) {
                if (m_sinceStep.elapsed() > 20000 && !m_stuck) {
                    m_stuck = true;
                    say(QStringLiteral("STUCK ") + step);
                }
                return;
            }
            ++m_next;
            m_sinceStep.restart();
            say(step);
            if (verb == QLatin1String("click"))
                QMetaObject::invokeMethod(target, "click");
            else if (verb == QLatin1String("set"))
                target->setProperty("text", text);
        }
        m_timer.stop();
    }

    QStringList m_steps;
    qsizetype m_next = 0;
    QTimer m_timer;
    QElapsedTimer m_sinceStep;
    bool m_stuck = false;
};

void startRobot()
{
    const QString script = qEnvironmentVariable("PLEDGEBOOK_ROBOT");
    if (script.isEmpty())
        return;
    // Once the event loop runs: the windows are made by then.
    QTimer::singleShot(0, qApp, [script] {
        new Robot(script.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startRobot)
