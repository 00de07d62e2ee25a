#pragma once
// A second Linux user ("nobody") for tests of a folder that several users share: a process is
// started as that user through setpriv. Needs root (the tests run as root); without it, or
// without setpriv, why() says so for QSKIP.
//
//   if (const QString why = vx::test::SecondUser::why(); !why.isEmpty()) QSKIP(qPrintable(why));
//   const auto [program, arguments] = vx::test::SecondUser::command(vx::test::executable("tallyfix"));
//   process.start(program, arguments);
#include <QString>
#include <QStringList>
#include <sys/types.h>
#include <utility>

namespace vx::test {

struct SecondUser {
    static constexpr uid_t Uid = 65534;
    static constexpr gid_t Gid = 65534;

    // Empty when a second user can be used, else why not.
    static QString why();
    // The command line that runs program with arguments as the second user, no groups kept.
    static std::pair<QString, QStringList> command(const QString &program, const QStringList &arguments = {});
    // Lets the second user into folder (read and search; write too when writable) and every
    // folder above it that it cannot search yet (search only). False when a chmod failed.
    static bool admit(const QString &folder, bool writable);
};

} // namespace vx::test
