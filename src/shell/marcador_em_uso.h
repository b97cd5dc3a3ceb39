// The in-use marker "C:\QUILMORA\Em_Uso.txt" that the suite's other programs look at.
#pragma once

// Deletes the marker; a missing file or any other failure is ignored.
void ApagarMarcadorEmUso();
