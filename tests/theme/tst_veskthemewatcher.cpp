#include "themefixture.h"

#include <veskthemewatcher.h>

#include <QSignalSpy>
#include <QTest>

class VeskThemeWatcherTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signalsChangesAndSurvivesReplacement()
    {
        ThemeFixture fixture;
        QVERIFY(writeFile(fixture.themeFile(), "[Variables]\nTaskbarColor=#123456\n"));
        QVERIFY(writeFile(fixture.paletteFile(), "[Variables]\nPrimaryColor=#336699\n"));

        VeskThemeWatcher watcher(nullptr);
        QSignalSpy changed(&watcher, &VeskThemeWatcher::currentThemeChanged);

        QVERIFY(writeFile(fixture.themeFile(), "[Variables]\nTaskbarColor=#654321\n"));
        QVERIFY(changed.wait(5000));

        // Replaced the way editors and the desktop save: a new file renamed over the old one.
        for (int round = 0; round < 2; ++round) {
            changed.clear();
            const QString replacement = fixture.themeFile() + QStringLiteral(".new");
            QVERIFY(writeFile(replacement, "[Variables]\nTaskbarColor=#abcdef\n"));
            QVERIFY(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(fixture.themeFile()).constData()) == 0);
            QVERIFY(changed.wait(5000));
            QTest::qWait(100);
        }

        // Still watched after the replacements.
        changed.clear();
        QVERIFY(writeFile(fixture.themeFile(), "[Variables]\nTaskbarColor=#000000\n"));
        QVERIFY(changed.wait(5000));

        changed.clear();
        QVERIFY(writeFile(fixture.paletteFile(), "[Variables]\nPrimaryColor=qt\n"));
        QVERIFY(changed.wait(5000));
    }

    void missingFilesAreNoError()
    {
        ThemeFixture fixture;
        VeskThemeWatcher watcher(nullptr);
        QSignalSpy changed(&watcher, &VeskThemeWatcher::currentThemeChanged);
        QVERIFY(!changed.wait(200));
    }
};

QTEST_GUILESS_MAIN(VeskThemeWatcherTest)

#include "tst_veskthemewatcher.moc"
