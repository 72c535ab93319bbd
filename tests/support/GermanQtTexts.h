// Qt's own dialogs in German for a test, as the program loads their texts at its start.
#pragma once

#include "shell/qt_translations.h"

#include <QCoreApplication>
#include <QTranslator>

// Qt's German texts while it lives; installed() is false when the translations are missing.
class GermanQtTexts {
public:
    GermanQtTexts() : translator_(InstallQtTranslations()) {}
    ~GermanQtTexts()
    {
        if (translator_)
            QCoreApplication::removeTranslator(translator_);
        delete translator_;
    }
    GermanQtTexts(const GermanQtTexts&) = delete;
    GermanQtTexts& operator=(const GermanQtTexts&) = delete;
    bool installed() const { return translator_ != nullptr; }

private:
    QTranslator* translator_;
};
