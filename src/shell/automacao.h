// Unattended runs for support scripts and tests: message boxes answer themselves, and the main
// window can be photographed once activated.
#pragma once

class QApplication;
class TFormMorvane;

// With TESSALY_DIALOGOS_AUTOMATICOS set, every message box is shown and then closed by its
// default button (written to standard error as usual).
void InstalarDialogosAutomaticos(QApplication& aplicacao);

// With TESSALY_CAPTURA_TELA set to a file name, the main window is saved there as PNG when its
// first activation ends, and then closed.
void PrepararCapturaDaTela(TFormMorvane* janela);
