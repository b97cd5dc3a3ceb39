// The program's start-up sequence.
#pragma once

class QApplication;

// Creates the main window, the data modules and the manual window in their order and runs the
// message loop; returns the process's exit code.
int ExecutarPrograma(QApplication& aplicacao);
