// Message boxes and questions of the application; each is also written as one line to standard error.
#pragma once

#include <QString>

#include "interlocutor.h"

class QApplication;
class QWidget;

// The application's title: the name it goes by and the caption of its message boxes.
inline constexpr char kTituloDaAplicacao[] = "MORVANE - Cadastro de Produtos de Revenda";

// A box with the text and the single button OK, captioned with the application's title.
void MostrarMensagem(const QString& texto, TipoMensagem tipo = TipoMensagem::Informacao,
                     QWidget* dono = nullptr);

// A Yes/No question; true when the answer is Yes.
bool PerguntarSimNao(const QString& texto, QWidget* dono = nullptr);

// The message boxes above, lent to the layers under the screen.
class InterlocutorDeCaixas : public Interlocutor {
 public:
  void Mostrar(const QString& texto, TipoMensagem tipo) override { MostrarMensagem(texto, tipo); }
  bool PerguntarSimNao(const QString& pergunta) override { return ::PerguntarSimNao(pergunta); }
};

// Every button of Qt's standard dialogs reads Portuguese, and every message box the program shows,
// from whatever code, is written to standard error. Called once, right after the application exists.
void PrepararCaixasDeMensagem(QApplication& aplicacao);

// One line on standard error, with line breaks shown as \r and \n so that it stays one line.
void RegistrarNoErroPadrao(const QString& linha);
