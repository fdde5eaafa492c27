#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QTextDocument;
class ElidedHtmlTextDocumentPrivate;

// Fills a QTextDocument with a text (plain, rich, Markdown or guessed) and
// shortens it from the end, a visual line at a time, until it fits a height;
// a postfix ("..." by default) marks the cut and is always the last thing in
// a shortened document. The document keeps the layout width it had: set the
// width before an update.
//
// The card renderer uses the static updateElideText() for the summary and
// the body of a card; a pop-up keeps one object for its body. Cards hand it
// texts already cut to a card's length, but it takes any text at a bounded
// cost itself (it first loads only a prefix that can overflow the height),
// as its other callers need not cut theirs.
class ElidedHtmlTextDocument : public QObject
{
    Q_OBJECT
public:
    // `document` is not owned; when it dies, updates do nothing.
    ElidedHtmlTextDocument(QTextDocument *document, QObject *parent = nullptr);
    ~ElidedHtmlTextDocument() override;

    // Setters only store; updateElidedText() applies them.
    Qt::TextFormat textFormat() const;
    void setTextFormat(Qt::TextFormat textFormat);
    QString originalText() const;
    void setOriginalText(const QString &originalText);
    QString elidedPostfix() const;
    void setElidedPostfix(const QString &elidedPostfix);
    int targetHeight() const;
    void setTargetHeight(int targetHeight);

    // The result of the last updateElidedText().
    bool isElided() const;

    // Loads the original text into the document and shortens it to the
    // target height; true when the text was shortened.
    bool updateElidedText();

    // Loads `text` into `document` by `format` (PlainText, RichText,
    // MarkdownText in the GitHub dialect, or AutoText: rich when
    // Qt::mightBeRichText() says so; any other value keeps the document's
    // content) and shortens it until the document's height, rounded up, is
    // at most `targetHeight`. True when the content was shortened; a
    // document that cannot be shortened enough keeps only the postfix.
    static bool
    updateElideText(QTextDocument *document, const QString &text, int targetHeight, Qt::TextFormat format, const QString &postfix = QStringLiteral("..."));

private:
    const std::unique_ptr<ElidedHtmlTextDocumentPrivate> d;
};
