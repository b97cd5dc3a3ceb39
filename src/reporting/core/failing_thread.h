// Which thread failed, and how a step is run in it while the report is made elsewhere.
#pragma once

#include <functional>

// Runs a step in the failing thread (events, dialogs) and waits for it; exceptions it raises are swallowed.
void RunInExceptionThread(const std::function<void()>& step);

// True while the calling thread is the one that failed, or runs the pipeline itself.
bool InFailingThread();

// Set by the dispatcher around one failure.
void MarkFailingThread(bool on);
void MarkPipelineRunsHere(bool on);
void FailingThreadWaits(bool on);
