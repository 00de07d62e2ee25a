// The message service in its three modes: scripted (tests), unattended (one line on
// standard error) and interactive (the message box is built and answered without exec).
#include "vx/messages.h"
#include "../src/messages_p.h"

#include <vx/scopedstate.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryFile>
#include <QTimer>
#include <QtTest>

#include <cstdio>
#include <unistd.h>

using namespace vx;

// These enums are registered as metatypes so that the data-driven tests can use them as QTest
// columns and read them back with QFETCH.
Q_DECLARE_METATYPE(vx::MsgButtons)
Q_DECLARE_METATYPE(vx::MsgIcon)
Q_DECLARE_METATYPE(vx::MsgResult)

using vx::test::EnvVar;

namespace {

// Everything written to file descriptor 2 while it lives.
class StderrCapture {
public:
    // The capture works at the file-descriptor level. The real stderr is kept in m_saved, and
    // descriptor 2 is pointed at the temporary file, so it catches stdio writes and direct writes
    // to descriptor 2 alike.
    StderrCapture()
    {
        m_file.open();
        // Flushing before the redirect keeps output buffered before the capture began out of the
        // file.
        std::fflush(stderr);
        m_saved = dup(2);
        dup2(m_file.handle(), 2);
    }
    ~StderrCapture() { restore(); }
    // This restores descriptor 2 before reading, so every pending write has reached the file.
    // After the first call the capture has ended, and later output goes to the real stderr. A
    // second call reads the same file again.
    QString text()
    {
        restore();
        QFile f(m_file.fileName());
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }

private:
    // This runs from both text() and the destructor. Setting m_saved to -1 makes the second call
    // do nothing, so the saved descriptor is closed once.
    void restore()
    {
        if (m_saved < 0)
            return;
        // Stdio output still buffered must be flushed while descriptor 2 still points at the file,
        // or it would reach the real stderr instead.
        std::fflush(stderr);
        dup2(m_saved, 2);
        close(m_saved);
        m_saved = -1;
    }
    QTemporaryFile m_file;
    int m_saved = -1;
};

// This maps a service answer to the QMessageBox button that stands for it. The messageBox test
// uses it to find the button to click and to compare the box's default button. A value outside the
// listed enumerators gives NoButton.
QMessageBox::StandardButton standardOf(MsgResult r)
{
    switch (r) {
    case MsgResult::Ok: return QMessageBox::Ok;
    case MsgResult::Cancel: return QMessageBox::Cancel;
    case MsgResult::Abort: return QMessageBox::Abort;
    case MsgResult::Retry: return QMessageBox::Retry;
    case MsgResult::Ignore: return QMessageBox::Ignore;
    case MsgResult::Yes: return QMessageBox::Yes;
    case MsgResult::No: return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

} // namespace

// Scripted, unattended and interactive answers are checked here, while a watchdog catches any real
// modal loop that a test did not mean to start.
class TestMessages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Unattended mode starts off, and each test that needs it turns it on with EnvVar. The app
        // title is what untitled messages get, as the "Orderwall" checks below expect.
        qunsetenv("VELTRIX_UNATTENDED");
        MessageService::setAppTitle(QStringLiteral("Orderwall"));
        // A modal dialog that slips through would block the test: close it and fail.
        connect(&m_watchdog, &QTimer::timeout, this, [this] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                m_modalSeen = true;
                modal->close();
            }
        });
        m_watchdog.start(100);
    }
    // QtTest calls this after each test function, so a dialog that slipped through fails the test
    // that showed it.
    void cleanup() { QVERIFY2(!m_modalSeen, "a real modal dialog was shown"); }

    // defaultButton is an index into the set's buttons in their order. For example, OkCancel with
    // index 1 gives Cancel, and AbortRetryIgnore with index 2 gives Ignore.
    void defaultAnswer_data()
    {
        QTest::addColumn<MsgButtons>("buttons");
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<MsgResult>("expected");
        QTest::newRow("ok") << MsgButtons::Ok << 0 << MsgResult::Ok;
        QTest::newRow("ok-cancel second") << MsgButtons::OkCancel << 1 << MsgResult::Cancel;
        QTest::newRow("abort-retry-ignore third") << MsgButtons::AbortRetryIgnore << 2 << MsgResult::Ignore;
        QTest::newRow("yes-no-cancel second") << MsgButtons::YesNoCancel << 1 << MsgResult::No;
        QTest::newRow("yes-no first") << MsgButtons::YesNo << 0 << MsgResult::Yes;
        QTest::newRow("retry-cancel first") << MsgButtons::RetryCancel << 0 << MsgResult::Retry;
        // An index out of range is clamped. YesNo with index 5 gives the last button, No, and
        // OkCancel with index -1 gives the first button, Ok.
        QTest::newRow("index past the last button") << MsgButtons::YesNo << 5 << MsgResult::No;
        QTest::newRow("negative index") << MsgButtons::OkCancel << -1 << MsgResult::Ok;
    }
    // With no scripted answer left, a script answers with the default button.
    void defaultAnswer()
    {
        QFETCH(MsgButtons, buttons);
        QFETCH(int, defaultButton);
        QFETCH(MsgResult, expected);
        // The script has no answers queued, so msgBox falls back to the default. Each call is
        // recorded in script.shown with its buttons.
        MessageScript script;
        QCOMPARE(MessageService::msgBox("Sure?", buttons, MsgIcon::Question, "Q", defaultButton), expected);
        QCOMPARE(script.shown.size(), std::size_t(1));
        QCOMPARE(script.shown[0].buttons, buttons);
    }

    // The same rows are reused because unattended mode must choose the same default answers as a
    // script with nothing left.
    void defaultAnswerUnattended_data() { defaultAnswer_data(); }
    void defaultAnswerUnattended()
    {
        QFETCH(MsgButtons, buttons);
        QFETCH(int, defaultButton);
        QFETCH(MsgResult, expected);
        EnvVar unattended("VELTRIX_UNATTENDED", "1");
        StderrCapture err;
        QCOMPARE(MessageService::msgBox("Sure?", buttons, MsgIcon::Question, "Q", defaultButton), expected);
        // The unattended line is "MSGBOX <title>: <text>" and a newline. Here title "Q" and text
        // "Sure?" give "MSGBOX Q: Sure?\n".
        QCOMPARE(err.text(), QStringLiteral("MSGBOX Q: Sure?\n"));
    }

    void scriptRecordsAndAnswersInOrder()
    {
        MessageScript script;
        // Answers are taken from the front. The first call gets No and the second gets Retry. The
        // third finds the list empty and uses default index 1 of OkCancel, which is Cancel.
        script.answers = {MsgResult::No, MsgResult::Retry};
        QCOMPARE(MessageService::msgBox("first", MsgButtons::YesNo, MsgIcon::Question), MsgResult::No);
        QCOMPARE(MessageService::msgBox("second", MsgButtons::RetryCancel, MsgIcon::Critical, "ERROR 2"),
                 MsgResult::Retry);
        QCOMPARE(MessageService::msgBox("third", MsgButtons::OkCancel, MsgIcon::Exclamation, "", 1),
                 MsgResult::Cancel);
        QVERIFY(script.answers.empty());
        QCOMPARE(script.texts(), QStringList({"first", "second", "third"}));
        QCOMPARE(script.shown[0].title, QStringLiteral("Orderwall"));   // no title: the program's
        QCOMPARE(script.shown[1].title, QStringLiteral("ERROR 2"));
        QCOMPARE(script.shown[1].icon, MsgIcon::Critical);
        QCOMPARE(script.shown[2].title, QStringLiteral("Orderwall"));
        QCOMPARE(script.shown[2].buttons, MsgButtons::OkCancel);
        // clear() empties the record of shown boxes.
        script.clear();
        QVERIFY(script.shown.empty());
    }

    void inputBoxScripted()
    {
        MessageScript script;
        // Inputs are consumed in order. The second call finds none left and returns its default
        // "5", and its empty title is replaced by the app title.
        script.inputs = {"12"};
        QCOMPARE(MessageService::inputBox("Refresh every", "Timer", "5"), QStringLiteral("12"));
        QCOMPARE(MessageService::inputBox("Refresh every", "", "5"), QStringLiteral("5"));
        QCOMPARE(script.texts(), QStringList({"Refresh every", "Refresh every"}));
        QCOMPARE(script.shown[0].title, QStringLiteral("Timer"));
        QCOMPARE(script.shown[1].title, QStringLiteral("Orderwall"));
    }

    void showModalScripted()
    {
        QDialog dialog;
        dialog.setWindowTitle("Confirm");
        {
            MessageScript script;
            QDialog *seen = nullptr;
            // With a modalHandler set, the handler receives the dialog in place of a modal run,
            // and its return value becomes showModal's result. texts() records the dialog's window
            // title.
            script.modalHandler = [&seen](QDialog *d) {
                seen = d;
                d->accept();
                return d->result();
            };
            QCOMPARE(MessageService::showModal(&dialog), int(QDialog::Accepted));
            QCOMPARE(seen, &dialog);
            QCOMPARE(script.texts(), QStringList({"Confirm"}));
        }
        MessageScript noHandler;
        // The result is set to Accepted first, so a Rejected result afterwards proves that
        // showModal set it when the script has no handler. The dialog is also never shown.
        dialog.setResult(QDialog::Accepted);
        QCOMPARE(MessageService::showModal(&dialog), int(QDialog::Rejected));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!dialog.isVisible());
    }

    // The innermost script answers; the outer one takes over again when it goes, and
    // without any script the unattended mode answers.
    void scriptsNest()
    {
        EnvVar unattended("VELTRIX_UNATTENDED", "1");
        StderrCapture err;
        {
            MessageScript outer;
            outer.answers = {MsgResult::Cancel};
            {
                // Only the innermost live script answers, so "in" is recorded by inner alone. Once
                // inner is destroyed, outer answers again.
                MessageScript inner;
                inner.answers = {MsgResult::No};
                QCOMPARE(MessageService::msgBox("in", MsgButtons::YesNo), MsgResult::No);
                QCOMPARE(inner.texts(), QStringList({"in"}));
            }
            QCOMPARE(MessageService::msgBox("out", MsgButtons::OkCancel), MsgResult::Cancel);
            QCOMPARE(outer.texts(), QStringList({"out"}));
        }
        // With no script left, unattended mode answers with default index 0 of OkCancel, which is
        // Ok. This is the only call that writes to stderr, so scripted calls write nothing there.
        QCOMPARE(MessageService::msgBox("none", MsgButtons::OkCancel), MsgResult::Ok);
        QCOMPARE(err.text(), QStringLiteral("MSGBOX Orderwall: none\n"));
    }

    void scriptTakesPrecedenceOverUnattended()
    {
        EnvVar unattended("VELTRIX_UNATTENDED", "1");
        StderrCapture err;
        MessageScript script;
        // With a script present, it answers even in unattended mode. The inputBox call passes no
        // default and gets an empty string, and stderr stays empty.
        QCOMPARE(MessageService::msgBox("quiet", MsgButtons::YesNo, MsgIcon::None, "", 1), MsgResult::No);
        QCOMPARE(MessageService::inputBox("name?"), QString());
        QCOMPARE(err.text(), QString());
        QCOMPARE(script.shown.size(), std::size_t(2));
    }

    void unattendedLine_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");
        // An empty title becomes the app title. Line breaks are escaped as the two characters
        // backslash and n: CR LF counts as one break, and a lone LF or a lone CR each count as
        // one. So "error\r\n\r\nlocked" becomes "error\\n\\nlocked". Non-ASCII text passes through
        // as UTF-8.
        QTest::newRow("plain") << "Database Location Error" << "Cannot find KDS.mdb"
                               << "MSGBOX Database Location Error: Cannot find KDS.mdb";
        QTest::newRow("no title") << "" << "Done" << "MSGBOX Orderwall: Done";
        QTest::newRow("CR LF") << "ERROR 2" << "There was an error\r\n\r\nlocked"
                               << "MSGBOX ERROR 2: There was an error\\n\\nlocked";
        QTest::newRow("LF and CR") << "T" << "a\nb\rc" << "MSGBOX T: a\\nb\\nc";
        QTest::newRow("non-ASCII") << "T" << QString::fromUtf8("Caf\u00e9 \u20ac5") << QString::fromUtf8("MSGBOX T: Caf\u00e9 \u20ac5");
    }
    void unattendedLine()
    {
        QFETCH(QString, title);
        QFETCH(QString, text);
        QFETCH(QString, line);
        EnvVar unattended("VELTRIX_UNATTENDED", "1");
        StderrCapture err;
        MessageService::msgBox(text, MsgButtons::Ok, MsgIcon::Exclamation, title);
        QCOMPARE(err.text(), line + "\n");
    }

    // In unattended mode, inputBox returns its default ("7") and logs under its own title,
    // "Input". showModal logs the dialog's window title under the app title and rejects the
    // dialog.
    void unattendedInputAndModal()
    {
        EnvVar unattended("VELTRIX_UNATTENDED", "1");
        QVERIFY(MessageService::unattended());
        QDialog dialog;
        dialog.setWindowTitle("Confirm");
        dialog.setResult(QDialog::Accepted);
        StderrCapture err;
        QCOMPARE(MessageService::inputBox("Enter the number", "Input", "7"), QStringLiteral("7"));
        QCOMPARE(MessageService::showModal(&dialog), int(QDialog::Rejected));
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QCOMPARE(err.text(), QStringLiteral("MSGBOX Input: Enter the number\nMSGBOX Orderwall: Confirm\n"));
    }

    void unattendedOnlyWhenOne()
    {
        // A value other than the "1" used elsewhere, here "yes", does not turn unattended mode on.
        EnvVar other("VELTRIX_UNATTENDED", "yes");
        QVERIFY(!MessageService::unattended());
    }

    // closedWithoutButton is the answer read from a box that was never clicked. The rows expect
    // Cancel whenever the set has one, even if Retry is the default, and the default button
    // otherwise; for example, AbortRetryIgnore with index 1 gives Retry. Exclamation maps to
    // QMessageBox::Warning.
    void messageBox_data()
    {
        QTest::addColumn<MsgButtons>("buttons");
        QTest::addColumn<MsgIcon>("icon");
        QTest::addColumn<int>("defaultButton");
        QTest::addColumn<QMessageBox::Icon>("boxIcon");
        QTest::addColumn<MsgResult>("closedWithoutButton");
        QTest::newRow("ok") << MsgButtons::Ok << MsgIcon::None << 0 << QMessageBox::NoIcon << MsgResult::Ok;
        QTest::newRow("ok-cancel") << MsgButtons::OkCancel << MsgIcon::Information << 1
                                   << QMessageBox::Information << MsgResult::Cancel;
        QTest::newRow("abort-retry-ignore") << MsgButtons::AbortRetryIgnore << MsgIcon::Critical << 1
                                            << QMessageBox::Critical << MsgResult::Retry;
        QTest::newRow("yes-no-cancel") << MsgButtons::YesNoCancel << MsgIcon::Question << 2
                                       << QMessageBox::Question << MsgResult::Cancel;
        QTest::newRow("yes-no") << MsgButtons::YesNo << MsgIcon::Exclamation << 1 << QMessageBox::Warning
                                << MsgResult::No;
        QTest::newRow("retry-cancel") << MsgButtons::RetryCancel << MsgIcon::None << 0
                                      << QMessageBox::NoIcon << MsgResult::Cancel;
    }
    // The interactive box: its buttons, default, icon, and the answer of each button.
    void messageBox()
    {
        QFETCH(MsgButtons, buttons);
        QFETCH(MsgIcon, icon);
        QFETCH(int, defaultButton);
        QFETCH(QMessageBox::Icon, boxIcon);
        QFETCH(MsgResult, closedWithoutButton);
        const QList<MsgResult> results = detail::buttonResults(buttons);
        {
            // The box is only set up and never executed, so no modal loop runs. Its answer with no
            // clicked button must be closedWithoutButton.
            QMessageBox box;
            detail::setupMessageBox(box, "Text", buttons, icon, "Title", defaultButton);
            QCOMPARE(box.text(), QStringLiteral("Text"));
            QCOMPARE(box.windowTitle(), QStringLiteral("Title"));
            QCOMPARE(box.icon(), boxIcon);
            QCOMPARE(box.buttons().size(), results.size());
            QCOMPARE(box.standardButton(box.defaultButton()),
                     standardOf(detail::defaultResult(buttons, defaultButton)));
            QCOMPARE(detail::messageBoxResult(box, buttons, defaultButton), closedWithoutButton);
        }
        // A fresh box is built for each answer. Clicking a standard button records it as the box's
        // clicked button, and messageBoxResult must map that back to r.
        for (MsgResult r : results) {
            QMessageBox box;
            detail::setupMessageBox(box, "Text", buttons, icon, "Title", defaultButton);
            QAbstractButton *button = box.button(standardOf(r));
            QVERIFY(button);
            button->click();
            QCOMPARE(detail::messageBoxResult(box, buttons, defaultButton), r);
        }
    }

    // The window a box belongs to deleted while the box is open: the box goes with it, the
    // call returns the answer of a box closed without a button, and nothing is freed twice.
    void boxWhoseWindowIsDeleted()
    {
        // This test shows a real modal box on purpose. The watchdog would close it and mark the
        // run as failed, so it is stopped until msgBox returns.
        m_watchdog.stop();
        auto *window = new QWidget;
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        QPointer<QMessageBox> shown;
        QTimer timer;
        // This runs every 10 ms inside the box's modal loop. Once a QMessageBox is the active
        // modal widget, the timer is stopped before the window is deleted, so the deletion happens
        // only once.
        connect(&timer, &QTimer::timeout, this, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shown = box;
                timer.stop();
                delete window;
            }
        });
        timer.start(10);
        const MsgResult answer = MessageService::msgBox("Text", MsgButtons::OkCancel, MsgIcon::None, "Title");
        m_watchdog.start(100);
        QCOMPARE(answer, MsgResult::Cancel);
        // The QPointer turns null when the box is destroyed, so a null pointer here shows the box
        // was deleted along with its window.
        QVERIFY(shown.isNull());   // it went with its window
    }

private:
    // The watchdog is started in initTestCase and shared by all tests. boxWhoseWindowIsDeleted
    // stops and restarts it.
    QTimer m_watchdog;
    bool m_modalSeen = false;
};

QTEST_MAIN(TestMessages)
#include "test_messages.moc"
