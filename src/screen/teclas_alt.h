// Alt with a key that would type a character, once the window's accelerators have had their chance.
#pragma once

class QKeyEvent;

// Drops the key with the system beep when it holds Alt (the left Alt: AltGr characters carry no Alt)
// and would type text; true when it did, and the caller then swallows the key.
bool RecusarTextoComAlt(QKeyEvent* evento);
