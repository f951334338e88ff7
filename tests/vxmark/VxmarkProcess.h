#pragma once
// Runs the built vxmark program as a user runs it, for the command tests.

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace VxmarkTest {

//! The program beside the test binary (<build>/apps/vxmark/vxmark), or $VX_VXMARK.
inline QString programPath()
{
    const QString env = qEnvironmentVariable("VX_VXMARK");
    if (!env.isEmpty())
        return env;
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../apps/vxmark/vxmark"));
}

//! A file of the repository's examples folder.
inline QString examplePath(const char* name)
{
    return QDir(qEnvironmentVariable("VX_SOURCE_DIR")).filePath(QStringLiteral("examples/") + QLatin1String(name));
}

struct ProgramRun
{
    int exitCode = -1; //!< -1 when the program crashed or did not finish
    QString out;
    QString err;
};

//! The environment vxmark runs in: VX_HOME removed, so that only the
//! --home given counts. In ThreadSanitizer builds the program gets the Qt
//! mutex shim preloaded, the shared object built beside the test binaries
//! (see tests/CMakeLists.txt), so its runs see QMutex as the tests do.
inline QProcessEnvironment programEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("VX_HOME"));
#if defined(__SANITIZE_THREAD__)
    const QString shim = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libvx_tsan_qtmutex.so"));
    const QString preload = env.value(QStringLiteral("LD_PRELOAD"));
    env.insert(QStringLiteral("LD_PRELOAD"), preload.isEmpty() ? shim : shim + QLatin1Char(':') + preload);
#endif
    return env;
}

//! Starts vxmark with --home HOME before args, in programEnvironment().
inline void startProgram(QProcess& process, const QString& home, const QStringList& args)
{
    process.setProcessEnvironment(programEnvironment());
    process.start(programPath(), QStringList{QStringLiteral("--home"), home} + args);
}

//! Waits for a started program; one that does not finish in a minute is
//! killed and fails the test.
inline ProgramRun finishProgram(QProcess& process)
{
    ProgramRun r;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        ADD_FAILURE() << "vxmark did not finish";
        return r;
    }
    r.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = QString::fromUtf8(process.readAllStandardOutput());
    r.err = QString::fromUtf8(process.readAllStandardError());
    return r;
}

inline ProgramRun runProgram(const QString& home, const QStringList& args)
{
    QProcess process;
    startProgram(process, home, args);
    return finishProgram(process);
}

} // namespace VxmarkTest
