// One workstation of the load run, run as a process of its own by the coordinator.
#pragma once

#include <QString>

// Signs in on the window of the site the environment names, runs `operacoes` actions of a clerk
// drawn from `semente`, then writes "estacao-N.txt" into `pasta`: its counts on the first line and
// every product it keeps as "description|maximum stock".
int RodarEstacao(int argc, char** argv, int numero, int operacoes, unsigned semente, const QString& pasta);
