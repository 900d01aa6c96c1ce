#include "ShellFixture.h"

#include "EditorDefinitions.h"
#include "TestEnvironment.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QTemporaryDir>

// The program itself, started as a user would with a bank file named on the command line.
TEST(ShellProgram, OpensTheFileNamedOnTheCommandLineOnceItRuns)
{
    // The program keeps its settings where the user's settings live: here, inside the test's own folder.
    const QString settingsPath = kwtest::isolatedRoot() + QStringLiteral("/config/Telvor/Knobwright.conf");
    {
        QSettings stored(settingsPath, QSettings::IniFormat);
        stored.setValue(QStringLiteral("PortName"), QStringLiteral("Not Assigned"));
    }
    QTemporaryDir folder;
    const QString bank = folder.filePath(QStringLiteral("My Bank") + EditorFileExtension);
    ASSERT_TRUE(QFile::copy(
        QDir(qEnvironmentVariable(kResourceDirVariable)).filePath(QStringLiteral("BankPreset1") + EditorFileExtension),
        bank));

    QProcess program;
    program.start(QStringLiteral(KW_KNOBWRIGHT_PROGRAM), {bank});
    ASSERT_TRUE(program.waitForStarted(10000));
    const bool opened = kwtest::processUntil(
        [&] {
            QSettings stored(settingsPath, QSettings::IniFormat);
            return stored.value(QStringLiteral("WorkingFolder")).toString() == QDir(folder.path()).absolutePath();
        },
        std::chrono::seconds(30));
    const bool stillRunning = program.state() == QProcess::Running;
    program.kill();
    program.waitForFinished(10000);
    EXPECT_TRUE(stillRunning) << program.readAllStandardError().toStdString();
    EXPECT_TRUE(opened) << "the bank file was not opened (its folder never became the working folder)";
}

// Started where no window can be opened (a display that no X server serves), the program does not vanish
// without a word: Qt's reason reaches standard error in one line, and the exit status says it failed.
TEST(ShellProgram, AStartWithoutADisplaySaysWhyInOneLine)
{
    QFile sockets(QStringLiteral("/proc/net/unix"));
    ASSERT_TRUE(sockets.open(QIODevice::ReadOnly));
    const QByteArray listening = sockets.readAll();
    int display = 4000 + QCoreApplication::applicationPid() % 1000;
    while (listening.contains(QStringLiteral("/tmp/.X11-unix/X%1\n").arg(display).toUtf8()) ||
           QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(display)))
        ++display;

    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("DISPLAY"), QStringLiteral(":%1").arg(display));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(KW_KNOBWRIGHT_PROGRAM), {});
    ASSERT_TRUE(program.waitForFinished(30000)) << "the program ran on without a display";
    EXPECT_TRUE(program.exitStatus() == QProcess::CrashExit || program.exitCode() != 0) << "it failed with status 0";
    const QString said = QString::fromUtf8(program.readAllStandardError());
    EXPECT_EQ(said.count(QLatin1Char('\n')), 1) << said.toStdString();
    EXPECT_TRUE(said.startsWith(QStringLiteral("knobwright: could not connect to display :%1. ").arg(display)))
        << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("no Qt platform plugin could be initialized"))) << said.toStdString();
}
