// Creation of the main data module.
#include "dm.h"

#include "banco_central.h"
#include "shell/erros.h"

TDM* DM = nullptr;

TDM::TDM()
    : SQLConnection1(QStringLiteral("IBConnection"), QStringLiteral("127.0.0.1:c:\\quilmora\\dados\\quilmora.bd"),
                     QStringLiteral("WIN1252")),
      SQLConTutorial(QStringLiteral("IBConnectionTutorial"), QStringLiteral("c:\\quilmora\\Tutorial.bd"), QString()) {
  try {
    DataModuleCreate();
  } catch (...) {
    ReportarFalha(std::current_exception());
  }
}

void TDM::DataModuleCreate() {
  ApontarParaBancoCentral(SQLConnection1);
}
