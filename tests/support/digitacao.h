// Typing into the program's boxes key by key, as a keyboard sends it, and filling in the login panel.
#pragma once

#include <QString>

class QWidget;
class TPainelLogin;

// Sends each character as a key press and release, accented letters included.
void DigitarNaCaixa(QWidget* alvo, const QString& texto);
// Types the name and password into the login panel, each followed by Enter.
void PreencherLogin(TPainelLogin* login, const QString& nome, const QString& senha);
