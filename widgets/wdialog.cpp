/*
 * Lays the dialog out as a stack of a hidden title, a placeholder body and a button row, centred
 * on the parent's window. SetBody swaps the body in place, ShowMessage builds a rich-text label
 * body and fixes the height to its wrapped text, and the mouse handlers drag the frameless window.
 */
#include "widgets/wdialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

WDialog::WDialog(QWidget *parent) : QDialog(parent)
{
    setWindowModality(Qt::ApplicationModal);
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setMinimumSize(330, 100);

    layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Stays hidden until SetTitle, so an untitled dialog shows no empty head.
    title = new QLabel(this);
    title->setObjectName(QStringLiteral("head"));
    title->hide();
    body = new QWidget(this);
    buttons = new QFrame(this);
    buttons->setObjectName(QStringLiteral("btns"));
    buttonLayout = new QHBoxLayout(buttons);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonLayout->setSpacing(1);  // the dark row background shows through as separators

    layout->addWidget(title);
    layout->addWidget(body);
    layout->addWidget(buttons);

    if (parent) {
        const QWidget *top = parent->window();
        const QPoint centre = top->mapToGlobal(top->rect().center());
        // Puts the dialog's centre on the centre of the parent's top-level window, in global
        // coordinates.
        move(centre - rect().center());
    }
}

void WDialog::SetTitle(const QString &text)
{
    title->setText(text);
    title->show();
}

void WDialog::SetBody(QWidget *widget)
{
    // Passing the current body again does nothing; otherwise it would be deleted while still in
    // use.
    if (widget == body)
        return;
    widget->setParent(this);
    layout->replaceWidget(body, widget);
    // Deleted later so a handler inside it can finish; hidden now so it is not drawn meanwhile.
    body->deleteLater();
    body->hide();
    body = widget;
    body->show();
}

QPushButton *WDialog::AddButton(const QString &text, std::function<void()> action)
{
    auto *button = new QPushButton(text, buttons);
    buttonLayout->addWidget(button);
    // The action runs after close; since deletion is only scheduled, the dialog still exists while
    // the action runs.
    connect(button, &QPushButton::clicked, this, [this, action] {
        deleteLater();
        close();
        if (action)
            action();
    });
    return button;
}

void WDialog::ShowMessage(const QString &text, bool show)
{
    auto *label = new QLabel(QStringLiteral("<div>") + text + QStringLiteral("</div>"), this);
    label->setTextFormat(Qt::RichText);
    label->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    label->setStyleSheet(QStringLiteral("font-size: 14px; margin: 0; padding: 20px; line-height: 2.5"));
    label->setWordWrap(true);
    label->setMinimumHeight(80);
    SetBody(label);
    if (show)
        QDialog::show();  // modal to the user, but returns to the caller at once
    layout->activate();
    label->adjustSize();
    // Activating the layout first gives the label its real width; if it has none yet, the dialog's
    // width stands in.
    setFixedHeight(label->heightForWidth(label->width() > 0 ? label->width() : width()) + 40);
}

void WDialog::mousePressEvent(QMouseEvent *event)
{
    dragging = event->button() == Qt::LeftButton;
    dragOrigin = event->globalPos();
    QDialog::mousePressEvent(event);
}

void WDialog::mouseMoveEvent(QMouseEvent *event)
{
    if (dragging) {
        // Adding the travel since the last event and resetting the origin moves the window by
        // exactly the pointer's path.
        move(pos() + event->globalPos() - dragOrigin);
        dragOrigin = event->globalPos();
    }
    QDialog::mouseMoveEvent(event);
}

void WDialog::mouseReleaseEvent(QMouseEvent *event)
{
    dragging = false;
    QDialog::mouseReleaseEvent(event);
}
