// How the layers under the screen speak to the user: the screen lends them its boxes, a tool or a
// test something else, so that the data layer holds no widgets.
#pragma once

#include <QString>

enum class TipoMensagem { Informacao, Aviso, Erro };

class Interlocutor {
 public:
  virtual ~Interlocutor() = default;
  virtual void Mostrar(const QString& texto, TipoMensagem tipo) = 0;
  // True when the answer is Yes.
  virtual bool PerguntarSimNao(const QString& pergunta) = 0;
};
