// The screen's side of waiting on the server: the wait cursor while an action waits on it, and the
// question whether to go on waiting when the server does not answer.
#pragma once

class ConexaoSQL;

void InstalarEsperaDoServidor(ConexaoSQL& conexao);
