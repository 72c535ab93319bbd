#pragma once
#include <QApplication>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>

// Closes every modal window that opens while it lives, so that a test never hangs in exec().
// Before closing it hands the window to the check, if one is given, and records its title.
class ModalCloser {
public:
    explicit ModalCloser(std::function<void(QWidget&)> check = {})
        : check_(std::move(check))
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == last_)
                return;
            last_ = modal;
            titles_ << modal->windowTitle();
            if (check_)
                check_(*modal);
            modal->close();
        });
        timer_.start();
    }
    const QStringList& titles() const { return titles_; }
    int count() const { return int(titles_.size()); }

private:
    std::function<void(QWidget&)> check_;
    QTimer timer_;
    QPointer<QWidget> last_;
    QStringList titles_;
};
