// Where the suite's fixed local folder and the program's own folder are on this machine.
#pragma once

#include <QString>

// The suite's local folder: $QUILMORA_ROOT, or ~/quilmora when it is unset.
QString PastaQuilmora();

// Maps a path under the suite's fixed folder "c:\quilmora" (any letter case, "\" or "/") into
// PastaQuilmora(), keeping the rest of the path as written; other paths come back unchanged.
QString CaminhoLocal(const QString& caminhoDaSuite);

// The folder of the running executable, with its final "/".
QString PastaDoExecutavel();
