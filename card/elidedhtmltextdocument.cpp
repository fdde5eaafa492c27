#include "elidedhtmltextdocument.h"

#include <QFontMetricsF>
#include <QPointer>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

// How the elision works, and why not simply on the whole text:
//
// The visible rule is: load the text, and while the document is taller than
// the target, remove its last visual line (and the character in front of it,
// usually the space where the line wrapped) in front of the postfix. Done on
// the whole text, every removal lays the rest out again, which is quadratic:
// a 1 MB body would freeze the card for minutes.
//
// So the text is first cut, before it is laid out, to a prefix that is long
// enough to overflow the target by a couple of lines; only the prefix is laid
// out and shortened line by line. Line breaks depend on the text in front of
// them only (tables aside, whose columns fit their whole content), so the
// lines of the prefix are the lines of the whole text up to its last, cut
// line, and the line-by-line shortening of the prefix ends where that of the
// whole text would. The prefix starts at an estimate from the target height
// and the document width and doubles while it does not overflow (markup,
// short lines); at a limit proportional to what could be visible it counts as
// cut even if it fits: a megabyte without a break opportunity is one line,
// and one whose layout costs the square of its length.
//
// Rich text gets one more guard: the rich-text parser costs time in the
// square of the nesting depth, and the layout of nested tables doubles with
// every level. The markup is therefore read ahead; it is loaded only up to the
// first element that would nest deeper than is ever needed for a message.

namespace {
// Deepest element nesting and table nesting loaded from rich text.
const int maximumNesting = 32;
const int maximumTableNesting = 3;

// The shortest prefix tried, and the least limit, in characters of source.
const int minimumPrefix = 512;
const int minimumPrefixLimit = 8192;
// How much further (in lines of the default font) a prefix must reach than
// the target height for its last, cut line not to matter.
const int overflowMarginLines = 2;
// The width assumed for estimates when the document does not wrap.
const qreal unwrappedWidth = 2000;

enum class Kind {
    Plain,
    Html,
    Markdown,
    Unchanged,
};

Kind kindOf(Qt::TextFormat format, const QString &text)
{
    switch (format) {
    case Qt::PlainText:
        return Kind::Plain;
    case Qt::RichText:
        return Kind::Html;
    case Qt::AutoText:
        return Qt::mightBeRichText(text) ? Kind::Html : Kind::Plain;
    case Qt::MarkdownText:
        return Kind::Markdown;
    }
    return Kind::Unchanged;
}

void load(QTextDocument *document, const QString &text, Kind kind)
{
    switch (kind) {
    case Kind::Plain:
        document->setPlainText(text);
        break;
    case Kind::Html:
        document->setHtml(text);
        break;
    case Kind::Markdown:
        document->setMarkdown(text, QTextDocument::MarkdownDialectGitHub);
        break;
    case Kind::Unchanged:
        break;
    }
}

int heightOf(QTextDocument *document)
{
    return static_cast<int>(std::ceil(document->size().height()));
}

// A length that does not split a surrogate pair.
int withoutHalfCharacter(const QString &text, int length)
{
    if (length > 0 && length < text.size() && text.at(length - 1).isHighSurrogate()) {
        return length - 1;
    }
    return length;
}

// How much source to try, and how far the loaded text must reach.
struct PrefixBudget
{
    int initial = minimumPrefix;
    int limit = minimumPrefixLimit;
    int margin = 0;
};

PrefixBudget prefixBudget(const QTextDocument *document, int targetHeight)
{
    const QFontMetricsF metrics(document->defaultFont());
    const qreal lineHeight = std::max<qreal>(1, metrics.lineSpacing());
    const qreal characterWidth = std::max<qreal>(1, metrics.averageCharWidth());
    qreal width = document->textWidth();
    if (width <= 0) {
        width = document->pageSize().width();
    }
    if (width <= 0) {
        width = unwrappedWidth;
    }
    const qreal lines = std::max(0, targetHeight) / lineHeight + 1;
    const qreal visible = lines * (width / characterWidth + 1);
    // Twice what an average line of the default font holds: narrow letters
    // and short lines take more, markup takes more source.
    const qreal initial = std::min<qreal>(2 * visible, std::numeric_limits<int>::max() / 32);

    PrefixBudget budget;
    budget.initial = std::max(minimumPrefix, static_cast<int>(initial));
    budget.limit = std::max(minimumPrefixLimit, 16 * budget.initial);
    budget.margin = static_cast<int>(std::ceil(overflowMarginLines * lineHeight));
    return budget;
}

// Reads rich-text markup as the toolkit's parser does, for two answers: where
// the markup nests too deep (the text is loaded up to there only), and where
// an element or comment is left open by the end of a prefix (a prefix ends in
// front of it, so that no half tag is shown as text).
class MarkupReader
{
public:
    explicit MarkupReader(const QString &text)
        : m_text(text)
    {
    }

    struct Result
    {
        int end = 0; // where a prefix of the given length may end
        bool tooDeep = false; // `end` is where an element would nest too deep
    };

    // Reads the markup of the first `length` characters.
    Result read(int length)
    {
        m_length = length;
        m_position = 0;
        m_open.clear();
        m_tables = 0;
        while (true) {
            const int tag = m_text.midRef(0, m_length).indexOf(QLatin1Char('<'), m_position);
            if (tag < 0) {
                return {entityStart(m_length), false};
            }
            m_position = tag + 1;
            const Tag outcome = readTag();
            if (outcome == Tag::Unfinished) {
                return {tag, false};
            }
            if (outcome == Tag::TooDeep) {
                return {tag, true};
            }
        }
    }

private:
    enum class Tag {
        Read,
        Unfinished,
        TooDeep,
    };

    bool atEnd() const { return m_position >= m_length; }
    QChar current() const { return m_text.at(m_position); }

    void skipSpace()
    {
        while (!atEnd() && current().isSpace()) {
            ++m_position;
        }
    }

    // Skips to the next '>'; false when the prefix ends first.
    bool skipPast(QChar end, bool *slash = nullptr)
    {
        while (!atEnd()) {
            const QChar c = m_text.at(m_position++);
            if (c == end) {
                return true;
            }
            if (slash && c == QLatin1Char('/')) {
                *slash = true;
            }
        }
        return false;
    }

    // A name or attribute word: quoted, or up to a space, '<', '=', '>' or "/>".
    QString readWord()
    {
        const int start = m_position;
        if (atEnd()) {
            return QString();
        }
        const QChar quote = current();
        if (quote == QLatin1Char('"') || quote == QLatin1Char('\'')) {
            ++m_position;
            while (!atEnd()) {
                const QChar c = m_text.at(m_position++);
                // The parser lets a backslash after a single quote continue the value.
                if (c == quote && (quote == QLatin1Char('"') || (m_position + 1 < m_length && m_text.at(m_position) != QLatin1Char('\\')))) {
                    break;
                }
            }
            return m_text.mid(start + 1, std::max(0, m_position - start - 2));
        }
        while (!atEnd()) {
            const QChar c = current();
            if (c == QLatin1Char('>') || c == QLatin1Char('<') || c == QLatin1Char('=') || c.isSpace() ||
                (c == QLatin1Char('/') && m_position + 1 < m_length && m_text.at(m_position + 1) == QLatin1Char('>'))) {
                break;
            }
            ++m_position;
        }
        return m_text.mid(start, m_position - start);
    }

    Tag readTag()
    {
        skipSpace();
        if (atEnd()) {
            return Tag::Unfinished;
        }
        if (current() == QLatin1Char('!')) {
            ++m_position;
            if (m_text.midRef(m_position, 2) == QLatin1String("--")) {
                const int end = m_text.midRef(0, m_length).indexOf(QLatin1String("-->"), m_position + 2);
                if (end < 0) {
                    return Tag::Unfinished;
                }
                m_position = end + 3;
                return Tag::Read;
            }
            return skipPast(QLatin1Char('>')) ? Tag::Read : Tag::Unfinished;
        }
        if (current() == QLatin1Char('/')) {
            ++m_position;
            const QString name = readWord().trimmed().toLower();
            if (!skipPast(QLatin1Char('>'))) {
                return Tag::Unfinished;
            }
            close(name);
            return Tag::Read;
        }

        const QString name = readWord().toLower();
        if (name.isEmpty()) {
            return atEnd() ? Tag::Unfinished : Tag::Read;
        }
        // Attributes, then anything up to '>'.
        while (true) {
            skipSpace();
            if (atEnd() || current() == QLatin1Char('>') || current() == QLatin1Char('/')) {
                break;
            }
            if (readWord().isEmpty()) {
                break;
            }
            skipSpace();
            if (!atEnd() && current() == QLatin1Char('=')) {
                ++m_position;
                skipSpace();
                readWord();
            }
        }
        bool closed = false;
        if (!skipPast(QLatin1Char('>'), &closed)) {
            return Tag::Unfinished;
        }
        return open(name, closed) ? Tag::Read : Tag::TooDeep;
    }

    static bool isEmptyElement(const QString &name)
    {
        return name == QLatin1String("br") || name == QLatin1String("img") || name == QLatin1String("hr") || name == QLatin1String("meta");
    }

    static bool isBlock(const QString &name)
    {
        static const char *const blocks[] = {"p",  "div", "h1", "h2", "h3", "h4",    "h5",    "h6",    "ul",    "ol",         "li",   "dl",  "dt",
                                             "dd", "pre", "tr", "td", "th", "table", "thead", "tbody", "tfoot", "blockquote", "body", "html"};
        return std::any_of(std::begin(blocks), std::end(blocks), [&name](const char *block) { return name == QLatin1String(block); });
    }

    // Where the parser puts an element that may only stand in certain parents:
    // the stack is cut back to the nearest allowed parent (or to the top).
    void closeUpTo(const std::function<bool(const QString &)> &allowedParent)
    {
        int parent = m_open.size() - 1;
        while (parent >= 0 && !allowedParent(m_open.at(parent))) {
            --parent;
        }
        truncate(parent + 1);
    }

    void truncate(int size)
    {
        while (m_open.size() > size) {
            if (m_open.constLast() == QLatin1String("table")) {
                --m_tables;
            }
            m_open.removeLast();
        }
    }

    void push(const QString &name)
    {
        m_open.append(name);
        if (name == QLatin1String("table")) {
            ++m_tables;
        }
    }

    bool hasOpen(const QString &name) const { return m_open.contains(name); }

    // Opens an element as the parser nests it; false when it nests too deep.
    bool open(const QString &name, bool closed)
    {
        const auto is = [](const char *wanted) { return [wanted](const QString &parent) { return parent == QLatin1String(wanted); }; };
        if (name == QLatin1String("p")) {
            // A paragraph closes the paragraph it would stand in, inline elements between included.
            int parent = m_open.size() - 1;
            while (parent >= 0 && !isBlock(m_open.at(parent))) {
                --parent;
            }
            if (parent >= 0 && m_open.at(parent) == QLatin1String("p")) {
                truncate(parent);
            }
        } else if (name == QLatin1String("li")) {
            if (!m_open.isEmpty() && m_open.constLast() == QLatin1String("li")) {
                truncate(m_open.size() - 1);
            }
        } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
            if (!hasOpen(QStringLiteral("tr"))) {
                // A cell outside a row gets a table and a row of its own.
                push(QStringLiteral("table"));
                push(QStringLiteral("tr"));
            }
            closeUpTo(is("tr"));
        } else if (name == QLatin1String("tr")) {
            if (!hasOpen(QStringLiteral("table"))) {
                push(QStringLiteral("table"));
            }
            closeUpTo([](const QString &parent) {
                return parent == QLatin1String("table") || parent == QLatin1String("thead") || parent == QLatin1String("tbody") ||
                    parent == QLatin1String("tfoot");
            });
        } else if (name == QLatin1String("thead") || name == QLatin1String("tbody") || name == QLatin1String("tfoot") || name == QLatin1String("caption")) {
            closeUpTo(is("table"));
        } else if (name == QLatin1String("dd")) {
            closeUpTo([](const QString &parent) { return parent == QLatin1String("dt") || parent == QLatin1String("dl"); });
        } else if (name == QLatin1String("dt")) {
            closeUpTo(is("dl"));
        }
        if (!closed && !isEmptyElement(name)) {
            push(name);
        }
        return m_open.size() <= maximumNesting && m_tables <= maximumTableNesting;
    }

    // Closes the innermost open element of that name; others are ignored.
    void close(const QString &name)
    {
        for (int i = m_open.size() - 1; i >= 0; --i) {
            if (m_open.at(i) == name) {
                truncate(i);
                return;
            }
        }
    }

    // The start of an entity that `length` would cut, or `length`. The parser
    // reads at most nine characters after '&'.
    int entityStart(int length) const
    {
        if (length >= m_text.size()) {
            return length;
        }
        for (int i = length - 1; i >= 0 && i >= length - 10; --i) {
            const QChar c = m_text.at(i);
            if (c == QLatin1Char('&')) {
                return i;
            }
            if (c == QLatin1Char(';') || c.isSpace()) {
                break;
            }
        }
        return length;
    }

    const QString &m_text;
    int m_length = 0;
    int m_position = 0;
    QVector<QString> m_open;
    int m_tables = 0;
};

// The link reference definitions ("[label]: target") of the Markdown text
// after `from`: a prefix keeps them, or its references would show as text.
QString markdownDefinitionsAfter(const QString &text, int from, int budget)
{
    QString definitions;
    int position = from;
    while (definitions.size() < budget) {
        const int colon = text.indexOf(QLatin1String("]:"), position);
        if (colon < 0) {
            break;
        }
        const int start = text.lastIndexOf(QLatin1Char('\n'), colon) + 1;
        int end = text.indexOf(QLatin1Char('\n'), colon);
        if (end < 0) {
            end = text.size();
        }
        const QStringRef line = text.midRef(start, end - start);
        int indent = 0;
        while (indent < line.size() && indent < 4 && line.at(indent) == QLatin1Char(' ')) {
            ++indent;
        }
        if (start >= from && indent < 4 && line.mid(indent).startsWith(QLatin1Char('['))) {
            definitions += line + QLatin1Char('\n');
        }
        position = end + 1;
    }
    return definitions;
}

struct Prefix
{
    QString source;
    bool whole = false; // the whole text
    bool final = false; // nothing after it may be loaded
};

Prefix prefixOf(const QString &text, int length, Kind kind)
{
    if (kind == Kind::Html) {
        MarkupReader reader(text);
        const MarkupReader::Result result = reader.read(std::min(length, text.size()));
        if (result.tooDeep) {
            return {text.left(result.end), false, true};
        }
        if (length >= text.size()) {
            return {text, true, false};
        }
        return {text.left(withoutHalfCharacter(text, result.end)), false, false};
    }
    if (length >= text.size()) {
        return {text, true, false};
    }
    if (kind == Kind::Markdown) {
        // Whole lines where lines are short, so that no construct of the last
        // line is cut.
        const int lineEnd = text.lastIndexOf(QLatin1Char('\n'), length - 1);
        const int end = lineEnd > length / 2 ? lineEnd : withoutHalfCharacter(text, length);
        const QString definitions = markdownDefinitionsAfter(text, end, length);
        return {definitions.isEmpty() ? text.left(end) : text.left(end) + QLatin1String("\n\n") + definitions, false, false};
    }
    return {text.left(withoutHalfCharacter(text, length)), false, false};
}

// Loads as much of the text as the target height can use; true when only a
// part of it was loaded.
bool loadPrefix(QTextDocument *document, const QString &text, Kind kind, int targetHeight)
{
    if (kind == Kind::Unchanged) {
        return false;
    }
    const PrefixBudget budget = prefixBudget(document, targetHeight);
    int length = budget.initial;
    while (true) {
        const Prefix prefix = prefixOf(text, length, kind);
        load(document, prefix.source, kind);
        if (prefix.whole) {
            return false;
        }
        if (prefix.final || length >= budget.limit || heightOf(document) > qint64(targetHeight) + budget.margin) {
            return true;
        }
        length = std::min(budget.limit, 2 * length);
    }
}

// Removes what stands before the cursor, trying in order: the rest of the
// visual line with the character in front of it, the previous word, the
// previous character, the previous block. False when nothing could go.
bool removeBefore(QTextCursor &cursor)
{
    using Move = std::function<bool(QTextCursor &)>;
    static const Move moves[] = {
        [](QTextCursor &selection) {
            if (!selection.movePosition(QTextCursor::StartOfLine, QTextCursor::KeepAnchor)) {
                return false;
            }
            // Not possible on the first line of the document: the line alone goes.
            selection.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
            return true;
        },
        [](QTextCursor &selection) { return selection.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor); },
        [](QTextCursor &selection) { return selection.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor); },
        [](QTextCursor &selection) { return selection.movePosition(QTextCursor::PreviousBlock, QTextCursor::KeepAnchor); },
    };
    QTextDocument *document = cursor.document();
    for (const Move &move : moves) {
        QTextCursor selection(document);
        selection.setPosition(cursor.position());
        if (!move(selection) || !selection.hasSelection()) {
            continue;
        }
        const int before = document->characterCount();
        selection.removeSelectedText();
        // A selection across table cells may leave the text as it was; the
        // next way is tried then, so that every round shortens the text.
        if (document->characterCount() < before) {
            return true;
        }
    }
    return false;
}

// Gives the postfix the character format of the text in front of it, so that
// it reads as that text's end (and is measured so).
void matchPostfixFormat(const QTextCursor &cursor, int postfixLength)
{
    QTextCharFormat format = cursor.charFormat();
    format.setAnchor(false);
    format.setAnchorHref(QString());
    format.setAnchorNames({});
    QTextCursor postfix(cursor);
    postfix.setPosition(cursor.position());
    postfix.setPosition(cursor.position() + postfixLength, QTextCursor::KeepAnchor);
    postfix.setCharFormat(format);
}

void shorten(QTextDocument *document, int targetHeight, const QString &postfix)
{
    // Undoing an elision means nothing, and its steps would pile up.
    const bool undoRedo = document->isUndoRedoEnabled();
    document->setUndoRedoEnabled(false);

    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    const int end = cursor.position();
    cursor.insertText(postfix);
    const int postfixLength = cursor.position() - end;
    cursor.setPosition(end);
    // The cursor stays in front of the postfix; removals before it move it along.
    matchPostfixFormat(cursor, postfixLength);
    while (heightOf(document) > targetHeight && removeBefore(cursor)) {
        matchPostfixFormat(cursor, postfixLength);
        if (cursor.atStart()) {
            break;
        }
    }

    document->setUndoRedoEnabled(undoRedo);
}
} // namespace

class ElidedHtmlTextDocumentPrivate
{
public:
    QPointer<QTextDocument> document;
    Qt::TextFormat textFormat = Qt::RichText;
    QString originalText;
    QString elidedPostfix = QStringLiteral("...");
    int targetHeight = 0;
    bool elided = false;
};

ElidedHtmlTextDocument::ElidedHtmlTextDocument(QTextDocument *document, QObject *parent)
    : QObject(parent)
    , d(new ElidedHtmlTextDocumentPrivate)
{
    d->document = document;
}

ElidedHtmlTextDocument::~ElidedHtmlTextDocument() = default;

Qt::TextFormat ElidedHtmlTextDocument::textFormat() const
{
    return d->textFormat;
}

void ElidedHtmlTextDocument::setTextFormat(Qt::TextFormat textFormat)
{
    d->textFormat = textFormat;
}

QString ElidedHtmlTextDocument::originalText() const
{
    return d->originalText;
}

void ElidedHtmlTextDocument::setOriginalText(const QString &originalText)
{
    d->originalText = originalText;
}

QString ElidedHtmlTextDocument::elidedPostfix() const
{
    return d->elidedPostfix;
}

void ElidedHtmlTextDocument::setElidedPostfix(const QString &elidedPostfix)
{
    d->elidedPostfix = elidedPostfix;
}

int ElidedHtmlTextDocument::targetHeight() const
{
    return d->targetHeight;
}

void ElidedHtmlTextDocument::setTargetHeight(int targetHeight)
{
    d->targetHeight = targetHeight;
}

bool ElidedHtmlTextDocument::isElided() const
{
    return d->elided;
}

bool ElidedHtmlTextDocument::updateElidedText()
{
    d->elided = updateElideText(d->document, d->originalText, d->targetHeight, d->textFormat, d->elidedPostfix);
    return d->elided;
}

bool ElidedHtmlTextDocument::updateElideText(QTextDocument *document, const QString &text, int targetHeight, Qt::TextFormat format, const QString &postfix)
{
    if (!document) {
        qWarning("Failed to elide a text: there is no document!");
        return false;
    }
    const bool cut = loadPrefix(document, text, kindOf(format, text), targetHeight);
    if (!cut && heightOf(document) <= targetHeight) {
        return false;
    }
    shorten(document, targetHeight, postfix);
    return true;
}
