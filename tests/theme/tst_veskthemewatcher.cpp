/*
 * Tests that VeskThemeWatcher emits currentThemeChanged when the theme or palette file changes.
 * This includes a file replaced by rename, deleted or moved away and then recreated, replaced
 * while still open, or created only after the watcher started. Each test writes its files into a
 * ThemeFixture, builds the watcher and waits up to 5 seconds on a QSignalSpy. After a replacement,
 * changeIsSignalled checks that one more write is still signalled, meaning the new file is being
 * watched. With no files at all, no signal is expected.
 */
#include "themefixture.h"

#include <veskthemewatcher.h>

#include <QSignalSpy>
#include <QTest>

class VeskThemeWatcherTest : public QObject
{
    Q_OBJECT

    // Whether a later change of `fileName` is signalled, that is whether the
    // file is watched.
    static bool changeIsSignalled(const QString &fileName, QSignalSpy &changed)
    {
        // Lets events from earlier steps arrive before the spy is cleared, so they are not taken
        // for this change.
        QTest::qWait(100);
        changed.clear();
        // A failed write returns false at once, without waiting.
        return writeFile(fileName, "[Variables]\nTaskbarColor=#000000\n") && changed.wait(5000);
    }

private Q_SLOTS:
    void signalsChangesAndSurvivesReplacement()
    {
        ThemeFixture fixture;
        QVERIFY(writeFile(fixture.themeFile(), "[Variables]\nTaskbarColor=#123456\n"));
        QVERIFY(writeFile(fixture.paletteFile(), "[Variables]\nPrimaryColor=#336699\n"));

        // Built after the files are written, so only later changes count.
        VeskThemeWatcher watcher(nullptr);
        QSignalSpy changed(&watcher, &VeskThemeWatcher::currentThemeChanged);

        QVERIFY(writeFile(fixture.themeFile(), "[Variables]\nTaskbarColor=#654321\n"));
        QVERIFY(changed.wait(5000));

        // Replaced the way editors and the desktop save: a new file renamed over the old one.
        for (int round = 0; round < 2; ++round) {
            // Two rounds check that the watch is set up again after each replacement, not only
            // after the first.
            changed.clear();
            const QString replacement = fixture.themeFile() + QStringLiteral(".new");
            QVERIFY(writeFile(replacement, "[Variables]\nTaskbarColor=#abcdef\n"));
            // rename within one folder swaps the name in one step, so the theme file is never
            // missing in between.
            QVERIFY(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(fixture.themeFile()).constData()) == 0);
            QVERIFY(changed.wait(5000));
            // Lets trailing events of this replacement pass before the next round clears the spy.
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

    void twoStepReplacement_data()
    {
        QTest::addColumn<bool>("renamed"); // moved away instead of deleted
        QTest::newRow("deleted, then created") << false;
        QTest::newRow("renamed away, then created") << true;
    }

    void twoStepReplacement()
    {
        QFETCH(bool, renamed);
        ThemeFixture fixture;
        QVERIFY(writeFile(fixture.themeFile(), "[Variables]\nTaskbarColor=#123456\n"));
        VeskThemeWatcher watcher(nullptr);
        QSignalSpy changed(&watcher, &VeskThemeWatcher::currentThemeChanged);

        if (renamed) {
            QVERIFY(QFile::rename(fixture.themeFile(), fixture.themeFile() + QStringLiteral(".old")));
        } else {
            QVERIFY(QFile::remove(fixture.themeFile()));
        }
        // The removal or move alone must already be signalled.
        QVERIFY(changed.wait(5000));
        QTest::qWait(100);
        changed.clear();

        QVERIFY(writeFile(fixture.themeFile(), "[Variables]\nTaskbarColor=#654321\n"));
        QVERIFY(changed.wait(5000));
        QVERIFY(changeIsSignalled(fixture.themeFile(), changed));
    }

    void replacedWhileTheOldFileIsOpen()
    {
        ThemeFixture fixture;
        QVERIFY(writeFile(fixture.themeFile(), "[Variables]\nTaskbarColor=#123456\n"));
        VeskThemeWatcher watcher(nullptr);
        QSignalSpy changed(&watcher, &VeskThemeWatcher::currentThemeChanged);

        // A reader keeps the old file alive after the new one took its name.
        QFile old(fixture.themeFile());
        // The open handle keeps the replaced file alive after the rename takes its name.
        QVERIFY(old.open(QIODevice::ReadOnly));
        const QString replacement = fixture.themeFile() + QStringLiteral(".new");
        QVERIFY(writeFile(replacement, "[Variables]\nTaskbarColor=#abcdef\n"));
        QVERIFY(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(fixture.themeFile()).constData()) == 0);
        QVERIFY(changed.wait(5000));
        QVERIFY(changeIsSignalled(fixture.themeFile(), changed));
    }

    void fileCreatedLater_data()
    {
        QTest::addColumn<bool>("folderMissing");
        QTest::newRow("file missing") << false;
        QTest::newRow("theme folder missing") << true;
    }

    void fileCreatedLater()
    {
        QFETCH(bool, folderMissing);
        ThemeFixture fixture;
        if (folderMissing) {
            // Neither the file nor its folder exists when the watcher starts.
            QVERIFY(QDir(fixture.themeDir()).removeRecursively());
        }
        VeskThemeWatcher watcher(nullptr);
        QSignalSpy changed(&watcher, &VeskThemeWatcher::currentThemeChanged);

        QVERIFY(writeFile(fixture.themeFile(), "[Variables]\nTaskbarColor=#123456\n"));
        QVERIFY(changed.wait(5000));
        QVERIFY(changeIsSignalled(fixture.themeFile(), changed));
    }

    void missingFilesAreNoError()
    {
        ThemeFixture fixture;
        VeskThemeWatcher watcher(nullptr);
        QSignalSpy changed(&watcher, &VeskThemeWatcher::currentThemeChanged);
        // Expects no signal at all within 200 ms.
        QVERIFY(!changed.wait(200));
    }
};

// The watcher needs only an event loop, so no widget application is made.
QTEST_GUILESS_MAIN(VeskThemeWatcherTest)

#include "tst_veskthemewatcher.moc"
