// A stand-in for the person at the keyboard, for end-to-end tests of a built executable.
// Loaded into it with LD_PRELOAD (vx::test::withRobot); it does nothing unless VELTRIX_ROBOT
// holds steps. It takes both variables out of the process environment at start, so programs
// this one starts do not run the steps too.
//
// Steps are separated by line breaks and run in order; each waits until it can be done,
// then acts:
//   click <path>            presses a button (its click slot, as a mouse click would)
//   press <path>            presses a button without waiting for its click to return: the
//                           next steps go on while it runs (a user who presses Exit while
//                           the program waits)
//   try <path>              presses the button if it is there and enabled once the step
//                           before is done; passes over it otherwise
//   set <path> <text>       sets a box's text
//   expect <path> <text>    waits until a box shows the text
//   gone <path>             waits until the widget is closed (or was never there)
//   shown <path>            waits until the widget is shown
//   close <path>            closes a window as its close box would; closing the last window
//                           ends the program
//   cell <path> <row> <col> clicks a grid's cell (once the grid has that row)
//   presscell <path> <row> <col>
//                           clicks a grid's cell without waiting for the click to return,
//                           as press does for a button (a cell that opens a window)
//   touch <file>            creates an empty file: tells a test the program got this far
//   wait <file>             waits until the file exists: a test's go-ahead
// click, press, set, expect, close, cell and presscell wait until their widget exists and is
// enabled. A path is an object name, or names separated by "/" where each is looked for below
// the one before ("frmBuyStock/MyButton3"); of several windows of the first name, a shown one.
// While a step's action runs (and serves events, e.g. waiting for another program), the next
// step waits for it to return, as a user waits for a busy program: the steps run from one
// timer, and Qt does not fire a timer again while its slot runs.
// Each step is announced on standard error as "ROBOT <step>" before it acts; a step that
// cannot be done within 20 s is reported once as "ROBOT STUCK <step>" (and still waited for);
// an unknown verb is reported so at once, and the robot stops there.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <utility>

namespace {

const char StepsVariable[] = "VELTRIX_ROBOT";
const QLatin1String LibraryName("libveltrix_robot.so");
const QStringList Verbs{QStringLiteral("click"), QStringLiteral("press"), QStringLiteral("try"),
                        QStringLiteral("set"),   QStringLiteral("expect"), QStringLiteral("gone"),
                        QStringLiteral("shown"), QStringLiteral("close"),  QStringLiteral("touch"),
                        QStringLiteral("wait"),  QStringLiteral("cell"),   QStringLiteral("presscell")};

// The row and column of a cell step's text ("3 2"); -1 when they are not numbers.
std::pair<int, int> cellOf(const QString &text)
{
    bool rowOk = false, colOk = false;
    const int row = text.section(QLatin1Char(' '), 0, 0).toInt(&rowOk);
    const int col = text.section(QLatin1Char(' '), 1, 1).toInt(&colOk);
    return rowOk && colOk ? std::pair{row, col} : std::pair{-1, -1};
}

QWidget *find(const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    const QStringList names = path.split(QLatin1Char('/'));
    // A window closed but not yet deleted may share its name with the one opened after it:
    // the one on screen is taken, as a user would.
    QWidget *found = nullptr;
    for (QWidget *w : QApplication::allWidgets()) {
        if (w->objectName() == names.first() && (!found || (!found->isVisible() && w->isVisible())))
            found = w;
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
    bool ready(const QString &verb, const QString &argument, const QString &text) const
    {
        if (verb == QLatin1String("touch") || verb == QLatin1String("try"))
            return true;
        if (verb == QLatin1String("wait"))
            return QFileInfo::exists(argument);
        QWidget *target = find(argument);
        if (verb == QLatin1String("gone"))
            return !target || !target->isVisible();
        if (verb == QLatin1String("shown"))
            return target && target->isVisible();
        if (verb == QLatin1String("cell") || verb == QLatin1String("presscell"))
            return target && target->isEnabled() && cellOf(text).first >= 0
                   && cellOf(text).first < target->property("rowCount").toInt();
        return target && target->isEnabled()
               && (verb != QLatin1String("expect") || target->property("text").toString() == text);
    }

    void act(const QString &verb, const QString &argument, const QString &text)
    {
        if (verb == QLatin1String("touch")) {
            QFile file(argument);
            if (!file.open(QIODevice::WriteOnly))
                say(QStringLiteral("CANNOT touch ") + argument);
            return;
        }
        QWidget *target = find(argument);
        if (!target)
            return;
        if (verb == QLatin1String("click") || (verb == QLatin1String("try") && target->isEnabled()))
            QMetaObject::invokeMethod(target, "click");
        else if (verb == QLatin1String("press"))
            QMetaObject::invokeMethod(target, "click", Qt::QueuedConnection);
        else if (verb == QLatin1String("set"))
            target->setProperty("text", text);
        else if (verb == QLatin1String("close"))
            target->close();
        else if (verb == QLatin1String("cell"))
            QMetaObject::invokeMethod(target, "clickCell", Q_ARG(int, cellOf(text).first),
                                      Q_ARG(int, cellOf(text).second));
        else if (verb == QLatin1String("presscell"))
            QMetaObject::invokeMethod(target, "clickCell", Qt::QueuedConnection, Q_ARG(int, cellOf(text).first),
                                      Q_ARG(int, cellOf(text).second));
    }

    void tick()
    {
        while (m_next < m_steps.size()) {
            const QString step = m_steps[m_next];
            const QString verb = step.section(QLatin1Char(' '), 0, 0);
            const bool onFile = verb == QLatin1String("touch") || verb == QLatin1String("wait");
            const QString argument = step.section(QLatin1Char(' '), 1, onFile ? -1 : 1);
            const QString text = onFile ? QString() : step.section(QLatin1Char(' '), 2);
            if (!Verbs.contains(verb)) {
                say(QStringLiteral("STUCK ") + step);
                break;
            }
            if (!ready(verb, argument, text)) {
                if (m_sinceStep.elapsed() > 20000 && !m_stuck) {
                    m_stuck = true;
                    say(QStringLiteral("STUCK ") + step);
                }
                return;
            }
            ++m_next;
            m_stuck = false;
            say(step);
            act(verb, argument, text);
            m_sinceStep.restart();
            if (verb == QLatin1String("press") || verb == QLatin1String("presscell"))
                return;   // the next steps once the press has begun
        }
        m_timer.stop();
    }

    QStringList m_steps;
    qsizetype m_next = 0;
    QTimer m_timer;
    QElapsedTimer m_sinceStep;
    bool m_stuck = false;
};

// Keeps the steps and the library from programs this one starts.
void forgetSelf()
{
    qunsetenv(StepsVariable);
    QStringList preload = qEnvironmentVariable("LD_PRELOAD").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    preload.removeIf([](const QString &entry) { return QFileInfo(entry).fileName() == LibraryName; });
    if (preload.isEmpty())
        qunsetenv("LD_PRELOAD");
    else
        qputenv("LD_PRELOAD", QFile::encodeName(preload.join(QLatin1Char(':'))));
}

void startRobot()
{
    const QString script = qEnvironmentVariable(StepsVariable);
    if (script.isEmpty())
        return;
    forgetSelf();
    // Once the event loop runs: the windows are made by then.
    QTimer::singleShot(0, qApp, [script] {
        new Robot(script.split(QLatin1Char('\n'), Qt::SkipEmptyParts));
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(startRobot)
