// The game's OpenAL defaults: where OpenAL reads its settings, that the user's
// own settings still win, and what a real OpenAL makes of the result.

#include "openal/OpenAlConfig.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace morvane;

class TestOpenAlConfig : public QObject {
    Q_OBJECT

private slots:
    void readOrder_data() {
        QTest::addColumn<QStringList>("env");
        QTest::addColumn<QStringList>("files");
        const QString etc = "/etc/openal/alsoft.conf";
        QTest::newRow("defaults") << QStringList{"HOME=/h"}
                                  << QStringList{etc, "/etc/xdg/alsoft.conf", "/h/.alsoftrc",
                                                 "/h/.config/alsoft.conf", "/bin/alsoft.conf"};
        QTest::newRow("xdg folders, first wins")
            << QStringList{"HOME=/h", "XDG_CONFIG_DIRS=/a:/b", "XDG_CONFIG_HOME=/c"}
            << QStringList{etc,
                           "/b/alsoft.conf",
                           "/a/alsoft.conf",
                           "/h/.alsoftrc",
                           "/c/alsoft.conf",
                           "/bin/alsoft.conf"};
    }
    void readOrder() {
        QFETCH(QStringList, env);
        QProcessEnvironment environment;
        for (const QString &pair : env)
            environment.insert(pair.section('=', 0, 0), pair.section('=', 1));
        QTEST(openAlConfigFiles(environment, "/bin"), "files");
    }

    void userSettingsComeLast() {
        const QByteArray config =
            composeOpenAlConfig({"periods = 4", "[pulse]\nallow-moves=true\n"});
        QVERIFY(config.startsWith(gameOpenAlDefaults()));
        // Each user file starts in [general], and comes after every default.
        QVERIFY(config.indexOf("[general]\nperiods = 4\n") > config.indexOf("periods = 7"));
        QVERIFY(config.indexOf("[general]\n[pulse]\nallow-moves=true") > 0);
    }

    // A real OpenAL, in a process of its own for each case (it reads its settings
    // once). The user's files name the null backend so that no sound server is needed.
    void appliedByOpenAl_data() {
        QTest::addColumn<QByteArray>("userFile");
        QTest::addColumn<bool>("ownConf");
        QTest::addColumn<QByteArray>("besideProgram"); // alsoft.conf in the program's folder
        QTest::addColumn<QString>("expected");
        QTest::newRow("our period, user's driver") << QByteArray("drivers = null\n") << false
                                                   << QByteArray()
                                                   << "applied=1 device=OpenAL Soft refresh=344";
        QTest::newRow("user's period wins") << QByteArray("drivers = null\nperiod_size = 1024\n")
                                            << false << QByteArray()
                                            << "applied=1 device=OpenAL Soft refresh=43";
        QTest::newRow("user's own ALSOFT_CONF untouched")
            << QByteArray("drivers = null\n") << true << QByteArray()
            << "applied=0 device=OpenAL Soft refresh=43";
        // The probe, like the game, applies the settings before any application
        // object exists, so its folder comes from the kernel.
        QTest::newRow("the file beside the program wins")
            << QByteArray("drivers = null\n") << false << QByteArray("period_size = 512\n")
            << "applied=1 device=OpenAL Soft refresh=86";
    }
    void appliedByOpenAl() {
        QFETCH(QByteArray, userFile);
        QFETCH(bool, ownConf);
        QFETCH(QByteArray, besideProgram);
        QFETCH(QString, expected);
        QTemporaryDir home;
        QString program = QStringLiteral(OPENAL_PROBE);
        if (!besideProgram.isEmpty()) {
            QVERIFY(QDir(home.path()).mkdir("bin"));
            program = home.filePath("bin/openal_probe");
            QVERIFY(QFile::copy(QStringLiteral(OPENAL_PROBE), program));
            QFile conf(home.filePath("bin/alsoft.conf"));
            QVERIFY(conf.open(QIODevice::WriteOnly));
            conf.write(besideProgram);
        }
        const QString file = home.filePath(ownConf ? "mine.conf" : ".alsoftrc");
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(userFile + "frequency = 44100\n");
        f.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name :
             {"ALSOFT_CONF", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "ALSOFT_DRIVERS"})
            env.remove(name);
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_DIRS", home.filePath("none"));
        if (ownConf)
            env.insert("ALSOFT_CONF", file);
        QProcess probe;
        probe.setProcessEnvironment(env);
        probe.start(program, {});
        QVERIFY(probe.waitForFinished(20000));
        const QString out = QString::fromUtf8(probe.readAllStandardOutput()).trimmed();
        QVERIFY2(out.startsWith(expected), qPrintable(out));
    }
};

QTEST_GUILESS_MAIN(TestOpenAlConfig)
#include "tst_openalconfig.moc"
