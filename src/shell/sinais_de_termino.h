// SIGTERM and SIGINT end the program as closing its main window does.
#pragma once

class TFormMorvane;

// Routes the two signals to the window's closing, through the event loop.
void EncerrarAoReceberSinais(TFormMorvane* janela);
