// The local field-colour file "c:\quilmora\CorCampos.txt": the colours of the product boxes.
#pragma once

// Reads the two colours into CorCampoNormal and CorCampoFoco, or creates the file with white and
// light yellow when it is missing. Raises EInOutError when the file cannot be read or created and
// EConvertError when one of its first two lines is not an integer.
void LerCoresDosCampos();
