// The last-chance path: std::terminate, reached by an exception that no handler catches.
#pragma once

void InstallLastChanceHandler();
