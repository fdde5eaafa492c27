// The sources list over broken, empty, huge, unreadable and very many
// notifyrc and desktop files, and a broken stored settings file: it loads,
// in bounded time, and lists what can be read.

#include "filterproxymodel.h"
#include "groupingsourcesproxymodel.h"
#include "sourcesmodel.h"

#include "sourcesfixture.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// The number of generated service files, named many0000 to many2999.
constexpr int manySources = 3000;
// Generous for a busy two-core machine; a listing of this size takes well
// under a second when nothing is quadratic.
constexpr int loadBudgetMs = 5000;

// Fills a buffer with bytes from a fixed seed, so every run writes the same content and a failure
// can be reproduced.
QByteArray randomBytes(int size)
{
    QByteArray bytes(size, '\0');
    QRandomGenerator generator(42);
    for (char &byte : bytes) {
        // bounded(256) gives 0 to 255, which covers every byte value.
        byte = char(generator.bounded(256));
    }
    return bytes;
}
} // namespace

class SourcesBadInputTest : public QObject
{
    Q_OBJECT

public:
    explicit SourcesBadInputTest(const SourcesFixture &fixture)
        : m_fixture(fixture)
    {
    }

private Q_SLOTS:
    void initTestCase();
    void loadsWhatCanBeRead();
    void hugeFilesAreRead();
    void unreadableFilesAreSkipped();
    void manySourcesLoadQuickly();

private:
    // Collects the display text of the top-level rows only; children such as events are not read.
    QStringList displays(const SourcesModel &model) const
    {
        QStringList result;
        for (int row = 0; row < model.rowCount(); ++row) {
            result.append(model.index(row, 0).data().toString());
        }
        return result;
    }

    const SourcesFixture &m_fixture;
};

void SourcesBadInputTest::initTestCase()
{
    // Writes every input once. All the test functions then load the same tree from their own
    // models.
    const SourcesFixture &f = m_fixture;
    const QString rc = QStringLiteral("data-a/knotifications5/");
    QVERIFY(f.write(rc + QStringLiteral("good.notifyrc"), "[Global]\nName=Good Service\n[Event/ok]\nName=Ok\n"));
    QVERIFY(f.write(rc + QStringLiteral("empty.notifyrc"), QByteArray()));
    // 64 KiB of random bytes in a file that has a notifyrc name.
    QVERIFY(f.write(rc + QStringLiteral("garbage.notifyrc"), randomBytes(64 * 1024)));
    // Malformed group headers, a key with no value, an empty event id, an empty DesktopEntry and a
    // 300000-character line, all in one file.
    QVERIFY(f.write(rc + QStringLiteral("broken.notifyrc"),
                    "[Global\nName\n=====\n[Event/]\nName=No id\n[Event/x\nAction=|||\n[Global]\nDesktopEntry=\n" + QByteArray(300000, 'x') + "\n"));
    // The explicit length of 23 keeps the embedded NUL and the "Byte" line after it. 9 + 8 + 1 + 5
    // = 23 bytes.
    QVERIFY(f.write(rc + QStringLiteral("nul.notifyrc"), QByteArray("[Global]\nName=Nul\0Byte\n", 23)));

    // Several MB: twenty thousand events and one very long value.
    QByteArray huge = "[Global]\nName=Huge Service\nComment=" + QByteArray(1024 * 1024, 'c') + "\n";
    for (int i = 0; i < 20000; ++i) {
        // Each event carries a 200-byte comment and two actions. hugeFilesAreRead counts them
        // later.
        huge += "[Event/e" + QByteArray::number(i) + "]\nName=Event " + QByteArray::number(i) + "\nComment=" + QByteArray(200, 'd') + "\nAction=Popup|Sound\n";
    }
    // Checks that the built content really is over 5 MiB before writing it.
    QVERIFY(huge.size() > 5 * 1024 * 1024);
    QVERIFY(f.write(rc + QStringLiteral("huge.notifyrc"), huge));
    // Beyond any list of events: skipped unread.
    {
        QFile oversized(f.path(rc + QStringLiteral("oversized.notifyrc")));
        QVERIFY(oversized.open(QIODevice::WriteOnly));
        oversized.write("[Global]\nName=Oversized Service\n");
        // Extends a short valid header to 17 MiB. The tail is filled with zero bytes.
        QVERIFY(oversized.resize(17 * 1024 * 1024));
    }

    // Names of notifyrc files that are no readable files.
    QVERIFY(QDir().mkpath(f.path(rc + QStringLiteral("folder.notifyrc"))));
    QVERIFY(f.write(rc + QStringLiteral("folder.notifyrc/inner.notifyrc"), "[Global]\nName=Inner\n"));
    // A link to itself, and a link whose target does not exist.
    QVERIFY(QFile::link(f.path(rc + QStringLiteral("loop.notifyrc")), f.path(rc + QStringLiteral("loop.notifyrc"))));
    QVERIFY(QFile::link(f.path(rc + QStringLiteral("missing-target")), f.path(rc + QStringLiteral("dangling.notifyrc"))));
    // Opening a FIFO for reading blocks until a writer appears. The load below must still finish.
    QCOMPARE(mkfifo(QFile::encodeName(f.path(rc + QStringLiteral("fifo.notifyrc"))).constData(), 0600), 0);
    QVERIFY(f.write(rc + QStringLiteral("locked.notifyrc"), "[Global]\nName=Locked Service\n"));
    // Clearing every permission leaves mode 000. unreadableFilesAreSkipped checks this, except
    // when running as root.
    QVERIFY(QFile::setPermissions(f.path(rc + QStringLiteral("locked.notifyrc")), QFileDevice::Permissions()));

    const QString apps = QStringLiteral("data-a/applications/");
    QVERIFY(f.writeApplication(QStringLiteral("data-a"), QStringLiteral("org.good"), QStringLiteral("Good App"), true));
    // Desktop files with no group header, no Exec, a value that is not a boolean, and empty,
    // random, 5 MiB and directory entries.
    QVERIFY(f.write(apps + QStringLiteral("org.noheader.desktop"), "Type=Application\nExec=x\nName=No Header\nX-GNOME-UsesNotifications=true\n"));
    QVERIFY(f.write(apps + QStringLiteral("org.noexec.desktop"), "[Desktop Entry]\nType=Application\nName=No Exec\nX-GNOME-UsesNotifications=true\n"));
    QVERIFY(
        f.write(apps + QStringLiteral("org.notbool.desktop"), "[Desktop Entry]\nType=Application\nExec=x\nName=Not Bool\nX-GNOME-UsesNotifications=perhaps\n"));
    QVERIFY(f.write(apps + QStringLiteral("org.empty.desktop"), QByteArray()));
    QVERIFY(f.write(apps + QStringLiteral("org.garbage.desktop"), randomBytes(32 * 1024)));
    QVERIFY(f.write(apps + QStringLiteral("org.huge.desktop"),
                    "[Desktop Entry]\nType=Application\nExec=x\nName=Huge App\nX-GNOME-UsesNotifications=true\nComment=" + QByteArray(5 * 1024 * 1024, 'h') +
                        "\n"));
    QVERIFY(QDir().mkpath(f.path(apps + QStringLiteral("org.folder.desktop"))));

    // The stored notification settings: garbage, then a group with no application.
    QVERIFY(f.write(QStringLiteral("config/vivororezivu"), randomBytes(16 * 1024) + "\n[Applications][org.nowhere]\nx=1\n[Applications][]\nx=1\n"));

    // Very many sources in the second folder.
    for (int i = 0; i < manySources; ++i) {
        // Zero-padded to four digits, so the names run from many0000 to many2999.
        const QByteArray number = QByteArray::number(i).rightJustified(4, '0');
        QVERIFY(f.write(QStringLiteral("data-b/knotifications5/many%1.notifyrc").arg(QString::fromLatin1(number)),
                        "[Global]\nName=Many " + number + "\n[Event/a]\nName=A\n[Event/b]\nName=B\n"));
    }
}

void SourcesBadInputTest::loadsWhatCanBeRead()
{
    SourcesModel model;
    model.load();
    const QStringList rows = displays(model);

    QVERIFY(rows.contains(QStringLiteral("Good Service")));
    QVERIFY(rows.contains(QStringLiteral("Good App")));
    // Desktop files with no Exec or with a non-boolean value are left out.
    QVERIFY(!rows.contains(QStringLiteral("No Exec")));
    QVERIFY(!rows.contains(QStringLiteral("Not Bool")));
    QVERIFY(!rows.contains(QStringLiteral("Inner")));
    QVERIFY(!model.persistentIndexForNotifyRcName(QStringLiteral("folder")).isValid());
    QVERIFY(!model.persistentIndexForNotifyRcName(QStringLiteral("fifo")).isValid());
    QVERIFY(!model.persistentIndexForNotifyRcName(QStringLiteral("loop")).isValid());
    QVERIFY(!model.persistentIndexForNotifyRcName(QStringLiteral("dangling")).isValid());
    // A stored settings group with no matching desktop file does not create a row.
    QVERIFY(!model.persistentIndexForDesktopEntry(QStringLiteral("org.nowhere")).isValid());

    // A file without name or comment is listed by its name, not as a blank row.
    QCOMPARE(model.persistentIndexForNotifyRcName(QStringLiteral("empty")).data().toString(), QStringLiteral("empty"));
    for (const QString &row : rows) {
        // No row shows an empty display text.
        QVERIFY(!row.isEmpty());
    }
    // "Other Applications" ends the applications.
    const QPersistentModelIndex other = model.persistentIndexForDesktopEntry(QStringLiteral("@other"));
    QVERIFY(other.isValid());
    // The row right after "@other" is a service. This shows that applications come first and that
    // "@other" ends them.
    QCOMPARE(model.index(other.row() + 1, 0).data(SourcesModel::SourceTypeRole).toInt(), int(SourcesModel::ServiceType));
}

void SourcesBadInputTest::hugeFilesAreRead()
{
    SourcesModel model;
    model.load();
    const QPersistentModelIndex huge = model.persistentIndexForNotifyRcName(QStringLiteral("huge"));
    QVERIFY(huge.isValid());
    QCOMPARE(huge.data().toString(), QStringLiteral("Huge Service"));
    // All 20000 events are children of the huge source, despite the 1 MiB comment.
    QCOMPARE(model.rowCount(huge), 20000);
    QCOMPARE(model.index(0, 0, huge).data().toString(), QStringLiteral("Event 0"));
    // "Popup|Sound" is split into two actions.
    QCOMPARE(model.index(0, 0, huge).data(SourcesModel::ActionsRole).toStringList().size(), 2);
    // The 17 MiB file is left out of the list.
    QVERIFY(!model.persistentIndexForNotifyRcName(QStringLiteral("oversized")).isValid());
}

void SourcesBadInputTest::unreadableFilesAreSkipped()
{
    SourcesModel model;
    model.load();
    // Loads before checking the user, then skips the check for root.
    if (geteuid() == 0) {
        // root reads a file of mode 000; the folder named like a file above
        // is the case that no one can read as a notifyrc file.
        QSKIP("running as root: a file of mode 000 is readable");
    }
    QVERIFY(!model.persistentIndexForNotifyRcName(QStringLiteral("locked")).isValid());
}

void SourcesBadInputTest::manySourcesLoadQuickly()
{
    // The proxies are connected before load(), so the measured time includes their handling of the
    // load as well.
    SourcesModel model;
    FilterProxyModel filter;
    filter.setSourceModel(&model);
    GroupingSourcesProxyModel grouping;
    grouping.setSourceModel(&filter);

    QElapsedTimer timer;
    timer.start();
    model.load();
    const qint64 loadMs = timer.elapsed();
    qInfo() << "loaded" << model.rowCount() << "sources in" << loadMs << "ms";
    // On failure, the message gives the measured milliseconds.
    QVERIFY2(loadMs < loadBudgetMs, qPrintable(QStringLiteral("%1 ms").arg(loadMs)));
    QVERIFY(model.rowCount() > manySources);

    // Grouped row 1 is the services group. The 3000 generated files plus the others make more than
    // 3000 children.
    const QModelIndex services = grouping.index(1, 0);
    QVERIFY(grouping.rowCount(services) > manySources);

    timer.restart();
    // The query is in capitals but matches "Many 2999", and only that one of the 3000.
    filter.setQuery(QStringLiteral("MANY 2999"));
    QCOMPARE(grouping.rowCount(services), 1);
    filter.setQuery(QString());
    QVERIFY(grouping.rowCount(services) > manySources);
    qInfo() << "searched and cleared in" << timer.elapsed() << "ms";
    // Searching and clearing together must stay inside the same budget as the load.
    QVERIFY(timer.elapsed() < loadBudgetMs);
}

int main(int argc, char **argv)
{
    SourcesFixture fixture;
    // The configuration parser reports every broken line of the fixtures.
    qputenv("QT_LOGGING_RULES", "kf.config.core.warning=false;kf.service.*.warning=false");
    QGuiApplication app(argc, argv);
    SourcesBadInputTest test(fixture);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sourcesbadinput.moc"
