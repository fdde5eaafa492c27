#pragma once

#include <QWidget>

#include <memory>

class SearchEditPrivate;

// A search field: a line edit with a clear button and a "Search..."
// placeholder. The Find shortcut focuses it. textChanged() follows the
// typing by 200 ms, once the user pauses, so that a long list is not
// re-filtered on every key.
class SearchEdit : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)

public:
    explicit SearchEdit(QWidget *parent = nullptr);
    ~SearchEdit() override;

    QString text() const;
    void setText(const QString &text);

Q_SIGNALS:
    void textChanged(const QString &text);

private:
    const std::unique_ptr<SearchEditPrivate> d;
};
