// Tessaly's application object: the reporting library's, taking the failures the base hands over.
#pragma once

#include "comum/erros.h"
#include "vigrunlog/TVigrunApplication.h"

class TAplicacaoTessaly : public TVigrunApplication, public ReceptorDeFalhas {
 public:
  using TVigrunApplication::TVigrunApplication;
  void ReceberFalha(std::exception_ptr falha) override { HandleException(falha); }
};
