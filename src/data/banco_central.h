// The text that names the suite's central database.
#pragma once

#include <QString>

// The central server address followed by ":C:\quilmora\dados\quilmora.bd"; in local mode the value
// of QUILMORA_DB replaces it.
QString TextoBancoCentral();
