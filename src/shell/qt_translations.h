#pragma once

class QTranslator;

// Loads Qt's German texts, so that Qt's own dialogs and buttons (file, folder, font, colour
// and print dialogs, the standard buttons) speak the program's language. The translator
// belongs to the application; nothing when the translations are not installed, and the
// dialogs then stay in English.
QTranslator* InstallQtTranslations();
