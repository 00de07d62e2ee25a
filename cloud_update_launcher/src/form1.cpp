#include "form1.h"

#include <vx/settings.h>
#include <vx/shellwait.h>
#include <vx/twips.h>

namespace cloud {

bool WriteToCloud()
{
    vx::SaveSetting(QStringLiteral("VELTRIX"), QStringLiteral("WEB"), QStringLiteral("COMMS"),
                    QStringLiteral("WRITETOCLOUD"));
    return vx::ShellAndWait(QStringLiteral("VELTRIX_webserver.exe"),
                            vx::process::WindowStyle::NormalFocus);
}

Form1::Form1(QWidget *parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Save"));
    // Fixed dialog border with a close box only; not shown in the taskbar.
    setWindowFlags(Qt::Tool | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(vx::twips(4560), vx::twips(1680));

    Command1 = new QPushButton(QStringLiteral("Save To Cloud"), this);
    Command1->setGeometry(vx::twipsRect(1080, 360, 2295, 615));
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
}

void Form1::Command1_Click()
{
    WriteToCloud();
}

} // namespace cloud
