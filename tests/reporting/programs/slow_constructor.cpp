// A library whose constructor takes its time, so that a test can fail while the dynamic loader's
// lock is held by the thread loading it.
extern "C" void ConstructorRunning();

__attribute__((constructor)) static void Construct() { ConstructorRunning(); }
