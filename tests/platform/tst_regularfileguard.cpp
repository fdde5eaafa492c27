/*
 * Tests RegularFileGuard. While a Scope object lives, isGuarding is true and opening a FIFO fails,
 * both through QFile and through raw open(). Regular files still open, and their descriptors keep
 * blocking mode. A path passed to pin before the scope is checked again when it is opened. The
 * open is refused with a warning if another file was renamed over the path, if the file was
 * rewritten in place, or if it was absent when pinned and exists now.
 */
#include "regularfileguard.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
bool writeFile(const QString &path, const QByteArray &contents)
{
    QFile file(path);
    // This is true only when every byte was written, and the file closes when it leaves scope.
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// Opens through Qt, as the program's libraries do.
bool opens(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}
} // namespace

// Guarded opens take regular files only, and a pinned path only the file it
// named when it was pinned.
class RegularFileGuardTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void onlyRegularFilesOpenWhileGuarded()
    {
        const QString fifo = m_dir.filePath(QStringLiteral("fifo"));
        QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const QString regular = m_dir.filePath(QStringLiteral("regular"));
        QVERIFY(writeFile(regular, "text"));

        // Checking that no guard is active beforehand shows that it is the Scope that turns
        // guarding on.
        QVERIFY(!RegularFileGuard::isGuarding());
        const RegularFileGuard::Scope guard;
        QVERIFY(RegularFileGuard::isGuarding());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("fifo\": it is not a regular file")));
        QVERIFY(!opens(fifo));
        // The raw call fails as well, with errno ENXIO, so the refusal does not depend on going
        // through QFile.
        QCOMPARE(::open(QFile::encodeName(fifo).constData(), O_RDONLY), -1);
        QCOMPARE(errno, ENXIO);
        QVERIFY(opens(regular));
        // A regular file keeps blocking semantics.
        const int fd = ::open(QFile::encodeName(regular).constData(), O_RDONLY);
        QVERIFY(fd >= 0);
        // The descriptor returned for a regular file must not carry O_NONBLOCK.
        QCOMPARE(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
        ::close(fd);
    }

    void pinnedPathsKeepTheirFile()
    {
        const QString picture = m_dir.filePath(QStringLiteral("picture.png"));
        const QString other = m_dir.filePath(QStringLiteral("other.png"));
        const QString later = m_dir.filePath(QStringLiteral("later.png"));
        QVERIFY(writeFile(picture, "first"));
        QVERIFY(writeFile(other, "second"));
        RegularFileGuard::pin(picture);
        // later.png does not exist yet when it is pinned.
        RegularFileGuard::pin(later);

        const RegularFileGuard::Scope guard;
        // picture.png is unchanged since it was pinned, so it opens.
        QVERIFY(opens(picture));
        // Swapped for another file after the check.
        QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(picture).constData()) == 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("picture.png\": it changed after it was checked")));
        QVERIFY(!opens(picture));
        // Rewritten in place after the check: the same inode, not the same file.
        const QString rewritten = m_dir.filePath(QStringLiteral("rewritten.png"));
        QVERIFY(writeFile(rewritten, "small"));
        RegularFileGuard::pin(rewritten);
        {
            QFile file(rewritten);
            // ReadWrite does not truncate, so writing from offset 0 grows the file from 5 to 21
            // bytes while its inode stays the same.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.write("a much larger picture") > 0);
        }
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("rewritten.png\": it changed after it was checked")));
        QVERIFY(!opens(rewritten));
        // Absent when pinned, present now.
        QVERIFY(writeFile(later, "third"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("later.png\": it changed after it was checked")));
        QVERIFY(!opens(later));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(RegularFileGuardTest)
#include "tst_regularfileguard.moc"
