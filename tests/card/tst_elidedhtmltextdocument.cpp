/*
 * Tests ElidedHtmlTextDocument, which loads a text of a given format into a QTextDocument and,
 * when the result is taller than a target height, cuts it and appends a postfix so that it fits.
 * updateElideText returns whether it cut anything. The Page helper makes a fixed-pitch document
 * ten characters wide, so each expected cut can be written out as an exact string, and
 * heightOfLines turns a line count into the target in pixels. The rows cover plain, rich and
 * markdown text, targets of zero or below, very long input and malformed markup. The object form
 * is checked separately: it stores text, format, postfix and target between calls and applies them
 * on request.
 */
#include <elidedhtmltextdocument.h>

#include <QFontInfo>
#include <QFontMetricsF>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace {
// This is the postfix the rows pass, and also the default the object form starts with (see the
// check on the postfix in objectKeepsItsTextAndResult).
const QString postfix = QStringLiteral("...");

// A document in a fixed-pitch font without margins, `columns` characters wide.
class Page
{
public:
    explicit Page(int columns = 10)
    {
        QFont font(QStringLiteral("DejaVu Sans Mono"));
        font.setPixelSize(10);
        document.setDefaultFont(font);
        document.setDocumentMargin(0);
        const qreal advance = QFontMetricsF(font).horizontalAdvance(QLatin1Char('x'));
        // The width holds half a character more than `columns`, so that exactly `columns`
        // characters fit despite rounding. For 10 columns it is 10.5 advances: ten characters fit
        // and an eleventh wraps.
        document.setTextWidth((columns + 0.5) * advance);
    }

    // The height of `lines` lines of plain text in this document.
    int heightOfLines(int lines) const
    {
        // Measures a separate document with the same font, margin and width, so the target matches
        // what the page itself reports for that many lines.
        QTextDocument probe;
        probe.setDefaultFont(document.defaultFont());
        probe.setDocumentMargin(0);
        probe.setTextWidth(document.textWidth());
        // chopped(1) removes the last newline. For 2 lines the text is "x\nx", which is two lines
        // and not two plus an empty third.
        probe.setPlainText(QStringLiteral("x\n").repeated(lines).chopped(1));
        // The height is rounded up, as in height(), so a fractional line height still counts in
        // full on both sides of a comparison.
        return static_cast<int>(std::ceil(probe.size().height()));
    }

    int height() { return static_cast<int>(std::ceil(document.size().height())); }
    QString text() const { return document.toPlainText(); }

    QTextDocument document;
};

// Words of four letters and a space: two per line of a ten-column page.
QString words(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i) {
        // Word i is four copies of the letter at i % 26 from 'a'. For example words(3) is "aaaa
        // bbbb cccc". Two words and a space take 9 columns, and a third word would need 14.
        list << QString(4, QChar(QLatin1Char('a').unicode() + i % 26));
    }
    return list.join(QLatin1Char(' '));
}
} // namespace

class ElidedHtmlTextDocumentTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QFontInfo reports the font that was actually matched. If a proportional font was
    // substituted, every expected string would be wrong, so the whole case fails here first.
    void initTestCase()
    {
        // Exact expectations need a fixed-pitch font.
        QVERIFY2(QFontInfo(Page().document.defaultFont()).fixedPitch(), "the DejaVu Sans Mono font is not installed");
    }

    void elide_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("lines"); // target height in lines; below one: that many pixels
        QTest::addColumn<QString>("postfix");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("elided");

        const int plain = Qt::PlainText;
        // "aaa bbb " / "ccc ddd " / "eee fff" on a ten-column page.
        const QString threeLines = QStringLiteral("aaa bbb ccc ddd eee fff");
        QTest::newRow("fits") << QStringLiteral("aaa bbb") << plain << 1 << postfix << QStringLiteral("aaa bbb") << false;
        QTest::newRow("fits exactly") << threeLines << plain << 3 << postfix << threeLines << false;
        QTest::newRow("empty text fits") << QString() << plain << 1 << postfix << QString() << false;
        // With a two-line target the third line goes, and "ccc ddd..." still fits in ten columns,
        // so the postfix follows "ddd" directly.
        QTest::newRow("one line too many") << threeLines << plain << 2 << postfix << QStringLiteral("aaa bbb ccc ddd...") << true;
        // "ccc dddd..." would take 11 columns and wrap the postfix onto a third line, so the word
        // "dddd" is dropped as well.
        QTest::newRow("postfix wraps, a word more goes")
            << QStringLiteral("aaa bbbb ccc dddd eee") << plain << 2 << postfix << QStringLiteral("aaa bbbb ccc...") << true;
        QTest::newRow("long postfix") << threeLines << plain << 2 << QStringLiteral(" [more]") << QStringLiteral("aaa bbb [more]") << true;
        QTest::newRow("empty postfix") << threeLines << plain << 2 << QString() << QStringLiteral("aaa bbb ccc ddd") << true;
        // Each newline starts a new paragraph, and each paragraph here is one line, so only two
        // remain and the postfix joins the second.
        QTest::newRow("paragraphs") << QStringLiteral("aaa\nbbb\nccc\nddd") << plain << 2 << postfix << QStringLiteral("aaa\nbbb...") << true;
        // The trailing newline makes an empty third paragraph. It is dropped rather than given the
        // postfix.
        QTest::newRow("empty last paragraph") << QStringLiteral("aaa\nbbb\n") << plain << 2 << postfix << QStringLiteral("aaa\nbbb...") << true;
        // When not even the first word fits on the line, only the postfix is left.
        QTest::newRow("one word longer than a line") << QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaa bbb ccc") << plain << 1 << postfix << QStringLiteral("...")
                                                     << true;
        QTest::newRow("zero height") << threeLines << plain << 0 << postfix << postfix << true;
        QTest::newRow("negative height") << threeLines << plain << -5 << postfix << postfix << true;
        QTest::newRow("empty text, zero height") << QString() << plain << 0 << postfix << postfix << true;
        // The expected text shows the markup gone and <br> read back as a newline by toPlainText.
        QTest::newRow("rich text") << QStringLiteral("<b>aaa</b> bbb<br><i>ccc</i> ddd &amp; eee") << int(Qt::RichText) << 2 << postfix
                                   << QStringLiteral("aaa bbb\nccc ddd...") << true;
        QTest::newRow("unbalanced rich text") << QStringLiteral("<b>aaa <i>bbb</b> ccc</i></p></div> ddd <span>eee</b> fff") << int(Qt::RichText) << 2
                                              << postfix << QStringLiteral("aaa bbb ccc ddd...") << true;
        QTest::newRow("markdown") << QStringLiteral("**aaa** bbb\n\nccc ddd eee fff") << int(Qt::MarkdownText) << 2 << postfix
                                  << QStringLiteral("aaa bbb\nccc ddd...") << true;
    }

    // Given a text on a ten-column page, when it is elided to a height, then
    // the document holds what fits with the postfix last.
    void elide()
    {
        QFETCH(QString, text);
        QFETCH(int, format);
        QFETCH(int, lines);
        QFETCH(QString, postfix);
        QFETCH(QString, expected);
        QFETCH(bool, elided);

        Page page;
        // A positive count becomes pixels through heightOfLines. Zero and negative values are
        // passed through unchanged.
        const int target = lines > 0 ? page.heightOfLines(lines) : lines;
        QCOMPARE(ElidedHtmlTextDocument::updateElideText(&page.document, text, target, Qt::TextFormat(format), postfix), elided);
        QCOMPARE(page.text(), expected);
        // When only the postfix remains, it can be taller than a target of zero or less, so the
        // height check is skipped.
        if (elided && page.text() != postfix) {
            QVERIFY(page.height() <= target);
        }
    }

    void loadsByFormat_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("bold"); // the first character

        QTest::newRow("plain keeps markup") << QStringLiteral("<b>x</b>") << int(Qt::PlainText) << QStringLiteral("<b>x</b>") << false;
        QTest::newRow("rich") << QStringLiteral("<b>x</b> &lt;") << int(Qt::RichText) << QStringLiteral("x <") << true;
        // Under AutoText, text with tags loads as rich text, while "a < b" has no tag and stays
        // literal.
        QTest::newRow("auto, markup") << QStringLiteral("<b>x</b>") << int(Qt::AutoText) << QStringLiteral("x") << true;
        QTest::newRow("auto, no markup") << QStringLiteral("a < b") << int(Qt::AutoText) << QStringLiteral("a < b") << false;
        QTest::newRow("markdown") << QStringLiteral("**x** y") << int(Qt::MarkdownText) << QStringLiteral("x y") << true;
    }

    void loadsByFormat()
    {
        QFETCH(QString, text);
        QFETCH(int, format);
        QFETCH(QString, expected);
        QFETCH(bool, bold);

        Page page;
        // 1000 pixels is far above a single line, so nothing is cut and only the loading is
        // checked.
        QVERIFY(!ElidedHtmlTextDocument::updateElideText(&page.document, text, 1000, Qt::TextFormat(format)));
        QCOMPARE(page.text(), expected);
        // After moving one character, the cursor reports the format of the first character.
        QTextCursor first(&page.document);
        first.movePosition(QTextCursor::NextCharacter);
        QCOMPARE(first.charFormat().fontWeight() == QFont::Bold, bold);
    }

    // 42 is outside Qt::TextFormat. With it, the new text is not loaded and nothing is cut at two
    // lines, so the call returns false and the old content stays.
    void unknownFormatKeepsTheDocument()
    {
        Page page;
        page.document.setPlainText(QStringLiteral("aaa bbb ccc ddd"));
        const int twoLines = page.heightOfLines(2);
        QVERIFY(!ElidedHtmlTextDocument::updateElideText(&page.document, QStringLiteral("new"), twoLines, Qt::TextFormat(42)));
        QCOMPARE(page.text(), QStringLiteral("aaa bbb ccc ddd"));
        // What is there is still shortened to the height.
        QVERIFY(ElidedHtmlTextDocument::updateElideText(&page.document, QStringLiteral("new"), page.heightOfLines(1), Qt::TextFormat(42)));
        QCOMPARE(page.text(), QStringLiteral("aaa bbb..."));
    }

    // The cut falls just after the bold link text. The postfix takes its bold weight but not its
    // link, and not the italic of "fff", which was cut away. The end cursor reads the postfix's
    // own format.
    void postfixTakesTheFormatOfTheTextBeforeIt()
    {
        Page page;
        QVERIFY(ElidedHtmlTextDocument::updateElideText(
            &page.document, QStringLiteral("aaa bbb ccc <a href=\"x\"><b>ddd</b></a> eee <i>fff</i>"), page.heightOfLines(2), Qt::RichText));
        QCOMPARE(page.text(), QStringLiteral("aaa bbb ccc ddd..."));
        QTextCursor end(&page.document);
        end.movePosition(QTextCursor::End);
        QCOMPARE(end.charFormat().fontWeight(), int(QFont::Bold));
        QVERIFY(!end.charFormat().fontItalic());
        QVERIFY(!end.charFormat().isAnchor());
    }

    // Long texts are cut before they are laid out; the result must be the one
    // of the whole text. The short text is taken whole; the long one starts
    // with it.
    void longTextEndsAsItsStart_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("filler");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("shownStart");

        QTest::newRow("plain") << words(60) << QStringLiteral(" lorem ipsum") << int(Qt::PlainText) << QStringLiteral("aaaa bbbb");
        QTest::newRow("surrogate pairs") << QString::fromUtf8("\xF0\x9F\x98\x80\xF0\x9F\x98\x80 ").repeated(40) << QString::fromUtf8("\xF0\x9F\x98\x80 ")
                                         << int(Qt::PlainText) << QString::fromUtf8("\xF0\x9F\x98\x80");
        QTest::newRow("rich") << QStringLiteral("<b>bold</b> <i>and</i> <span style=\"color:#ff0000\">red</span> &amp; ").repeated(5)
                              << QStringLiteral("<b>x</b> &amp; <i>y</i> ") << int(Qt::RichText) << QStringLiteral("bold and red & bold");
        QTest::newRow("markdown, one long line") << QStringLiteral("# Head\n") + words(50) << QStringLiteral(" lorem ipsum") << int(Qt::MarkdownText)
                                                 << QStringLiteral("Head\naaaa");
        // The reference is defined at the very end of the text.
        QTest::newRow("markdown with a reference") << QStringLiteral("[link][ref] **strong** text ").repeated(10) << QStringLiteral("more text\n")
                                                   << int(Qt::MarkdownText) << QStringLiteral("link strong text");
    }

    void longTextEndsAsItsStart()
    {
        QFETCH(QString, start);
        QFETCH(QString, filler);
        QFETCH(int, format);
        QFETCH(QString, shownStart);

        // The filler is doubled until the tail passes a million characters. " lorem ipsum" has 12,
        // and 12 x 2^16 = 786432 is still short, so it takes 17 doublings to reach 1572864.
        QString tail = filler;
        while (tail.size() < 1000000) {
            tail += tail;
        }
        // For markdown, the reference definition is placed after the huge tail, so the link at the
        // start renders the same only if shortening the input keeps the definition at the end.
        const QString end = format == Qt::MarkdownText ? QStringLiteral("\n\n[ref]: https://example.org\n") : QString();
        const int target = Page().heightOfLines(3);

        Page whole;
        QVERIFY(ElidedHtmlTextDocument::updateElideText(&whole.document, start + filler + end, target, Qt::TextFormat(format)));
        Page huge;
        // Both documents share the same start, and their tails lie far beyond three lines, so both
        // must cut to the same result.
        QVERIFY(ElidedHtmlTextDocument::updateElideText(&huge.document, start + tail + end, target, Qt::TextFormat(format)));

        QVERIFY(huge.text().endsWith(postfix));
        QVERIFY(huge.height() <= target);
        QVERIFY2(huge.text().startsWith(shownStart), qPrintable(huge.text()));
        // Comparing the HTML checks formatting and links as well as the plain text.
        QCOMPARE(huge.document.toHtml(), whole.document.toHtml());
    }

    // Markup that nests without end, or leaves things open, is loaded up to
    // where it stops being sensible; the result still ends with the postfix.
    void hostileMarkup_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expectedStart");

        // An empty expected start only requires something that begins with nothing, so these rows
        // check just the postfix and the height.
        QTest::newRow("20000 unclosed bold") << QStringLiteral("<b>").repeated(20000) + QStringLiteral("text") << QString();
        QTest::newRow("text, then deep nesting") << QStringLiteral("aaa bbb ") + QStringLiteral("<b>x").repeated(250000) << QStringLiteral("aaa bbb x");
        QTest::newRow("nested tables") << QStringLiteral("<table><tr><td>x").repeated(60) << QString();
        QTest::newRow("unclosed comment") << QStringLiteral("aaa <!-- ") + QStringLiteral("x").repeated(1000000) << QStringLiteral("aaa");
        QTest::newRow("unclosed quote") << QStringLiteral("aaa <a title=\"") + QStringLiteral("<b>").repeated(100000) << QStringLiteral("aaa");
        QTest::newRow("tag without end") << QStringLiteral("aaa <span ") + QStringLiteral("x=1 ").repeated(100000) << QStringLiteral("aaa");
        QTest::newRow("lone brackets") << QStringLiteral("< > </ <! <!- &; &#; &#99999999; ").repeated(20000) << QString();
        QTest::newRow("control characters") << QString(QChar(0)) + QStringLiteral("\x01\x02\r\n\t") + QString(QChar(0xdc00)) + QString(QChar(0xd800))
                                            << QString();
    }

    void hostileMarkup()
    {
        QFETCH(QString, text);
        QFETCH(QString, expectedStart);

        Page page;
        const int target = page.heightOfLines(3);
        // Hostile input may or may not be cut. The postfix is required only when it was.
        if (ElidedHtmlTextDocument::updateElideText(&page.document, text, target, Qt::RichText)) {
            QVERIFY(page.text().endsWith(postfix));
        }
        QVERIFY(page.text().startsWith(expectedStart));
        // Either the document fits the target, or only the postfix is left.
        QVERIFY(page.height() <= target || page.text() == postfix);
    }

    void nullDocument()
    {
        // With no document the call returns false and prints this warning, which ignoreMessage
        // marks as expected.
        QTest::ignoreMessage(QtWarningMsg, "Failed to elide a text: there is no document!");
        QVERIFY(!ElidedHtmlTextDocument::updateElideText(nullptr, QStringLiteral("text"), 10, Qt::PlainText));
    }

    // Checks the defaults first: rich text, "..." as postfix, a target of 0 and not elided. The
    // setters only store their values, and updateElidedText applies them. After switching to plain
    // text and raising the target to four lines, nothing is cut, isElided goes back to false and
    // the markup shows up literally.
    void objectKeepsItsTextAndResult()
    {
        Page page;
        ElidedHtmlTextDocument elided(&page.document);
        QCOMPARE(elided.textFormat(), Qt::RichText);
        QCOMPARE(elided.elidedPostfix(), postfix);
        QCOMPARE(elided.targetHeight(), 0);
        QVERIFY(!elided.isElided());

        elided.setOriginalText(QStringLiteral("aaa bbb <b>ccc</b> ddd eee fff"));
        elided.setElidedPostfix(QStringLiteral("~"));
        elided.setTargetHeight(page.heightOfLines(2));
        QCOMPARE(page.text(), QString()); // setters only store
        QVERIFY(elided.updateElidedText());
        QVERIFY(elided.isElided());
        QCOMPARE(page.text(), QStringLiteral("aaa bbb ccc ddd~"));

        elided.setTextFormat(Qt::PlainText);
        elided.setTargetHeight(page.heightOfLines(4));
        QVERIFY(!elided.updateElidedText());
        QVERIFY(!elided.isElided());
        QCOMPARE(page.text(), QStringLiteral("aaa bbb <b>ccc</b> ddd eee fff"));
    }

    void objectOutlivesItsDocument()
    {
        // The document is deleted while the object still refers to it. The next update must then
        // behave as if there were no document, with the same warning and a false result.
        auto *document = new QTextDocument;
        ElidedHtmlTextDocument elided(document);
        elided.setOriginalText(QStringLiteral("text"));
        delete document;
        QTest::ignoreMessage(QtWarningMsg, "Failed to elide a text: there is no document!");
        QVERIFY(!elided.updateElidedText());
    }
};

// QTEST_MAIN creates a GUI application, which the QFont and QTextDocument layout used here
// require.
QTEST_MAIN(ElidedHtmlTextDocumentTest)

#include "tst_elidedhtmltextdocument.moc"
