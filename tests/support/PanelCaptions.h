#pragma once
#include <QLabel>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

// A list window's tool panel at its opening size: the caption `text` stands clear of the
// control before it and right before its list, which ends before `next`, whatever the font
// makes of the caption's width.
inline void ExpectCaptionClear(QWidget* panel, const QString& text, QWidget* before, QWidget* list, QWidget* next)
{
    SCOPED_TRACE(text.toStdString());
    QLabel* label = nullptr;
    for (QLabel* l : panel->findChildren<QLabel*>())
        if (l->text() == text)
            label = l;
    ASSERT_TRUE(label);
    EXPECT_GE(label->width(), label->sizeHint().width());
    EXPECT_GT(label->geometry().left(), before->geometry().right());
    EXPECT_LE(label->geometry().right(), list->geometry().left());
    EXPECT_LT(list->geometry().right(), next->geometry().left());
    EXPECT_TRUE(panel->rect().contains(list->geometry()));
}
