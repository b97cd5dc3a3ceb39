// The watchdog of the main thread: a thread that keeps asking the main thread's event loop for an
// answer and reports the main thread as frozen when none comes for the configured time.
#pragma once

// Starts watching (once); `timeoutSeconds` of silence make one report per freeze.
void StartFreezeWatchdog(int timeoutSeconds);
// Stops watching and waits for the watchdog to end.
void StopFreezeWatchdog();
