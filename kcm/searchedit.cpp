/*
 * Wraps a line edit in a layout without margins and delays its text changes through a single-shot
 * timer. Each change restarts the timer, and only the timeout emits this widget's own textChanged
 * with the current text. setText goes straight to the line edit, so it too reaches listeners only
 * after the delay. The Find shortcut works anywhere in the window and selects the text, so typing
 * replaces it.
 */
#include "searchedit.h"

#include <KLocalizedString>

#include <QHBoxLayout>
#include <QLineEdit>
#include <QShortcut>
#include <QTimer>

namespace {
constexpr int textChangedDelayMs = 200;
constexpr int placeholderAlpha = 120;
} // namespace

class SearchEditPrivate
{
public:
    QLineEdit *lineEdit = nullptr;
    QTimer *timer = nullptr;
};

SearchEdit::SearchEdit(QWidget *parent)
    : QWidget(parent)
    , d(new SearchEditPrivate)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    d->lineEdit = new QLineEdit(this);
    d->lineEdit->setObjectName(QStringLiteral("lineEdit"));
    d->lineEdit->setClearButtonEnabled(true);
    d->lineEdit->setPlaceholderText(i18nc("@info:placeholder", "Search..."));
    QPalette palette = d->lineEdit->palette();
    // All three colour groups are faded, so the placeholder looks the same when the window is
    // inactive or the field is disabled; alpha 120 of 255.
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QColor color = palette.color(group, QPalette::PlaceholderText);
        color.setAlpha(placeholderAlpha);
        palette.setColor(group, QPalette::PlaceholderText, color);
    }
    d->lineEdit->setPalette(palette);
    layout->addWidget(d->lineEdit);
    // Focus given to this widget passes on to the line edit.
    setFocusProxy(d->lineEdit);

    d->timer = new QTimer(this);
    d->timer->setSingleShot(true);
    d->timer->setInterval(textChangedDelayMs);
    connect(d->timer, &QTimer::timeout, this, [this] { Q_EMIT textChanged(text()); });
    // Restarting a running single-shot timer pushes the emission back: five keys typed 100 ms
    // apart give one emission, 200 ms after the last key.
    connect(d->lineEdit, &QLineEdit::textChanged, d->timer, qOverload<>(&QTimer::start));

    auto *find = new QShortcut(QKeySequence::Find, this);
    find->setContext(Qt::WindowShortcut);
    connect(find, &QShortcut::activated, this, [this] {
        d->lineEdit->setFocus(Qt::ShortcutFocusReason);
        d->lineEdit->selectAll();
    });
}

SearchEdit::~SearchEdit() = default;

QString SearchEdit::text() const
{
    return d->lineEdit->text();
}

void SearchEdit::setText(const QString &text)
{
    d->lineEdit->setText(text);
}
