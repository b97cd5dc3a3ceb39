// What the test main offers every test: the texts of the message boxes the code under test showed.
#pragma once

#include <QStringList>

#include "comum/respondedor_dialogos.h"

// Texts of the message boxes answered since the last call.
QStringList DialogosMostrados();
