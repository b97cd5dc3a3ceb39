// How the program ended: by returning from main, or by a call of exit() from inside its run.
#pragma once

// True once the program (or a library it uses) has called exit(): its objects were still in use,
// so the blocks still live at the end are not leaks it forgot.
bool EndedByExitCall();
