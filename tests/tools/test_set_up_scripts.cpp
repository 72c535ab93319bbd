// scripts/deps.sh, which both set-up commands run on every start: it asks the package
// database once for all packages and installs only what is missing. The package tools are
// stand-ins on PATH that write down each call, so the test sees the machine's packages never.
#include "support/TempDir.h"
#include "build_paths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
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
