// The one instance of the state record.
#include "estado_sessao.h"

TEstadoSessao EstadoSessao;
