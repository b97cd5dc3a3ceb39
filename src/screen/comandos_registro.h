// The four small command buttons beneath the navigator bar: edit, append, edit then post, edit then
// cancel. The two-step ones put a record in browse state into edit first, so that the edit rules run.
#pragma once

class TClientDataSet;
class TPainelComponentes;

void LigarComandosDeRegistro(TPainelComponentes& painel, TClientDataSet& componentes);
