// scripts/deps.sh, which both set-up commands run on every start: it asks the package
// database once for all packages and installs only what is missing. The package tools are
// stand-ins on PATH that write down each call, so the test sees the machine's packages never.
// And the steps of scripts/test.sh before it builds.
#include "support/TempDir.h"
#include "build_paths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace {

// The packages the script would ask for, read as it reads them.
QStringList listedPackages()
{
    QFile f(QStringLiteral(QUORVEL_SOURCE_DIR "/scripts/packages.txt"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList names;
    for (const QByteArray& raw : f.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (!line.isEmpty() && !line.startsWith(QLatin1Char('#')))
            names << line;
    }
    return names;
}

void writeTool(const QString& path, const QString& body)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(("#!/bin/bash\n" + body + "\n").toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(DependencyScript, AsksOnceAndInstallsOnlyWhatIsMissing)
{
    const QStringList packages = listedPackages();
    ASSERT_GT(packages.size(), 3);
    struct Case {
        const char* name;
        QStringList missing;
    };
    const Case cases[] = {
        {"everything installed", {}},
        {"one missing", {packages.at(1)}},
        {"the first and the last missing", {packages.first(), packages.last()}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString bin = dir.file(QStringLiteral("bin"));
        ASSERT_TRUE(QDir().mkpath(bin));
        const QString calls = dir.file(QStringLiteral("calls"));
        // dpkg-query as Debian's answers for the names asked: a line per installed package,
        // named with its architecture as multi-arch packages are, and for a package it has
        // never seen a complaint and a failing exit
        writeTool(bin + "/dpkg-query",
                  QStringLiteral("echo \"dpkg-query $*\" >> '%1'\n"
                                 "missing=' %2 '\n"
                                 "for a in \"$@\"; do case \"$a\" in -*|'${'*) continue;; esac\n"
                                 "  if [[ \"$missing\" == *\" $a \"* ]]; then echo \"no packages found matching $a\" >&2; rc=1;\n"
                                 "  else echo \"$a:amd64 install ok installed\"; fi; done\n"
                                 "exit ${rc:-0}")
                      .arg(calls, c.missing.join(QLatin1Char(' '))));
        writeTool(bin + "/apt-get", QStringLiteral("echo \"apt-get $*\" >> '%1'").arg(calls));
        writeTool(bin + "/sudo", QStringLiteral("\"$@\""));

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), bin + ":" + env.value(QStringLiteral("PATH")));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral("bash"), {QStringLiteral(QUORVEL_SOURCE_DIR "/scripts/deps.sh")});
        ASSERT_TRUE(p.waitForFinished(-1));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();

        const QStringList lines = readAll(calls).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        const QStringList queries = lines.filter(QRegularExpression(QStringLiteral("^dpkg-query ")));
        ASSERT_EQ(queries.size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
        for (const QString& name : packages)
            EXPECT_TRUE(queries.first().contains(QLatin1Char(' ') + name)) << name.toStdString();
        const QStringList installs = lines.filter(QRegularExpression(QStringLiteral("^apt-get .*install")));
        if (c.missing.isEmpty()) {
            EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral("^apt-get"))).isEmpty());
        } else {
            ASSERT_EQ(installs.size(), 1);
            const QStringList words = installs.first().split(QLatin1Char(' '));
            for (const QString& name : packages)
                EXPECT_EQ(words.contains(name), c.missing.contains(name)) << name.toStdString();
        }
    }
}

namespace {

// A folder of stand-in tools for a script, and the calls they write down.
struct StandIns {
    TempDir dir;
    QString bin = dir.file(QStringLiteral("bin"));
    QString calls = dir.file(QStringLiteral("calls"));

    StandIns() { EXPECT_TRUE(QDir().mkpath(bin)); }
    // a stand-in that writes down its call, then runs `body`
    void tool(const QString& name, const QString& body = {}) const
    {
        writeTool(bin + '/' + name, QStringLiteral("echo \"%1 $*\" >> '%2'\n").arg(name, calls) + body);
    }
    // the machine's own tool, for a PATH that holds nothing else
    void real(const QString& name) const
    {
        const QString found = QStandardPaths::findExecutable(name);
        EXPECT_FALSE(found.isEmpty()) << name.toStdString();
        EXPECT_TRUE(QFile::link(found, bin + '/' + name)) << name.toStdString();
    }
    QStringList callsOf(const QString& name) const
    {
        return readAll(calls).split(QLatin1Char('\n'), Qt::SkipEmptyParts).filter(QRegularExpression('^' + name + ' '));
    }
};

struct ScriptRun {
    int exitCode = -1;
    QString out, errors;
};

ScriptRun runScript(const QString& script, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStandardPaths::findExecutable(QStringLiteral("bash")), {QStringLiteral(QUORVEL_SOURCE_DIR "/scripts/") + script});
    EXPECT_TRUE(p.waitForFinished(-1));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// dpkg-query as Debian's answers when every package asked for is installed
const QString kAllInstalled =
    QStringLiteral("for a in \"$@\"; do case \"$a\" in -*|'${'*) ;; *) echo \"$a:amd64 install ok installed\";; esac; done");

} // namespace

// Who runs the script decides how the missing packages are installed: root installs them,
// an ordinary user through sudo, and a user without sudo is told in one line what is missing
// and what root runs to install it, before anything else happens.
TEST(DependencyScript, InstallsAsRootThroughSudoOrSaysWhatRootRuns)
{
    const QStringList packages = listedPackages();
    ASSERT_GT(packages.size(), 3);
    const QStringList missing{packages.at(2), packages.last()};
    struct Case {
        const char* who;
        int uid;
        bool sudo;
    };
    for (const Case& c : {Case{"root", 0, false}, Case{"a user with sudo", 1000, true}, Case{"a user without sudo", 1000, false}}) {
        SCOPED_TRACE(c.who);
        StandIns standIns;
        standIns.tool(QStringLiteral("dpkg-query"),
                      QStringLiteral("missing=' %1 '\n"
                                     "for a in \"$@\"; do case \"$a\" in -*|'${'*) continue;; esac\n"
                                     "  [[ \"$missing\" == *\" $a \"* ]] || echo \"$a:amd64 install ok installed\"; done")
                          .arg(missing.join(QLatin1Char(' '))));
        standIns.tool(QStringLiteral("apt-get"));
        standIns.tool(QStringLiteral("id"), QStringLiteral("echo %1").arg(c.uid));
        if (c.sudo)
            standIns.tool(QStringLiteral("sudo"), QStringLiteral("\"$@\""));
        // nothing else on PATH: the machine's own sudo stays out of reach
        for (const char* tool : {"grep", "dirname"})
            standIns.real(QString::fromLatin1(tool));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), standIns.bin);
        const ScriptRun run = runScript(QStringLiteral("deps.sh"), env);

        const QStringList installs = standIns.callsOf(QStringLiteral("apt-get")).filter(QStringLiteral(" install "));
        const QStringList throughSudo = standIns.callsOf(QStringLiteral("sudo"));
        if (c.uid == 0 || c.sudo) {
            EXPECT_EQ(run.exitCode, 0) << run.errors.toStdString();
            ASSERT_EQ(installs.size(), 1);
            for (const QString& name : missing)
                EXPECT_TRUE(installs.first().split(QLatin1Char(' ')).contains(name)) << name.toStdString();
            EXPECT_EQ(throughSudo.size(), c.sudo ? 2 : 0) << "the package lists and the install";
            continue;
        }
        EXPECT_NE(run.exitCode, 0);
        EXPECT_TRUE(standIns.callsOf(QStringLiteral("apt-get")).isEmpty());
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        const QStringList lines = run.errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 1) << run.errors.toStdString();
        EXPECT_TRUE(lines.first().contains(QStringLiteral("as root"))) << lines.first().toStdString();
        EXPECT_TRUE(lines.first().endsWith(QStringLiteral("apt-get install --no-install-recommends ") + missing.join(' ')))
            << lines.first().toStdString();
    }
}

// The tests' German locale where the system has none (hidden here behind an empty LOCPATH):
// it is made in the build folder without root and handed to the build and the tests through
// LOCPATH; made once, it is used as it is. Where it cannot be made, scripts/test.sh stops
// before building, with one line that names the locale and what root runs to make it.
TEST(TestScript, MakesTheGermanLocaleWithoutRootOrSaysWhatRootRuns)
{
    StandIns standIns;
    const QString build = standIns.dir.file(QStringLiteral("build"));
    const QString empty = standIns.dir.file(QStringLiteral("keine-locales"));
    ASSERT_TRUE(QDir().mkpath(empty));
    standIns.tool(QStringLiteral("dpkg-query"), kAllInstalled);
    standIns.tool(QStringLiteral("sudo"), QStringLiteral("exit 1"));
    standIns.tool(QStringLiteral("cmake"), QStringLiteral("exit 3"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), standIns.bin + ':' + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("LOCPATH"), empty);
    // the user's own locale is one the machine has
    env.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    env.insert(QStringLiteral("QUORVEL_BUILD_DIR"), build);
    // the step as scripts/test.sh takes it, and the LOCPATH it leaves to what runs after it
    const auto step = [&] {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStandardPaths::findExecutable(QStringLiteral("bash")),
                {QStringLiteral("-c"),
                 QStringLiteral(". '" QUORVEL_SOURCE_DIR "/scripts/german_locale.sh' && german_locale_for_tests '%1' "
                                "&& echo \"LOCPATH=$(printenv LOCPATH)\"")
                     .arg(build)});
        EXPECT_TRUE(p.waitForFinished(-1));
        return ScriptRun{p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
                         QString::fromLocal8Bit(p.readAllStandardError())};
    };
    const QString madeIn = build + QStringLiteral("/locale");

    // made in the build folder, where what runs after finds it
    const ScriptRun made = step();
    EXPECT_EQ(made.exitCode, 0) << made.errors.toStdString();
    EXPECT_EQ(made.out, QStringLiteral("Making the locale de_DE.UTF-8 in %1\nLOCPATH=%1\n").arg(madeIn));
    EXPECT_TRUE(made.errors.isEmpty()) << made.errors.toStdString();
    QProcess decimal;
    QProcessEnvironment german = env;
    german.insert(QStringLiteral("LOCPATH"), madeIn);
    german.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
    decimal.setProcessEnvironment(german);
    decimal.start(QStandardPaths::findExecutable(QStringLiteral("locale")), {QStringLiteral("-k"), QStringLiteral("decimal_point")});
    ASSERT_TRUE(decimal.waitForFinished(-1));
    EXPECT_EQ(decimal.readAllStandardOutput().trimmed(), "decimal_point=\",\"");

    // made once, used as it is
    const ScriptRun again = step();
    EXPECT_EQ(again.exitCode, 0) << again.errors.toStdString();
    EXPECT_EQ(again.out, QStringLiteral("LOCPATH=%1\n").arg(madeIn));

    // nothing makes it: one line, before anything is built, and no root asked for
    ASSERT_TRUE(QDir(madeIn).removeRecursively());
    standIns.tool(QStringLiteral("localedef"), QStringLiteral("exit 4"));
    const ScriptRun refused = runScript(QStringLiteral("test.sh"), env);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(standIns.callsOf(QStringLiteral("localedef")).size(), 1);
    EXPECT_TRUE(standIns.callsOf(QStringLiteral("cmake")).isEmpty());
    EXPECT_TRUE(standIns.callsOf(QStringLiteral("sudo")).isEmpty());
    const QStringList lines = refused.errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1) << refused.errors.toStdString();
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("The locale de_DE.UTF-8 is missing"))) << lines.first().toStdString();
    EXPECT_TRUE(lines.first().endsWith(QStringLiteral("as root run: echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen && locale-gen")))
        << lines.first().toStdString();
}
