// Room in the module for its build stamp (version and link time), filled in after each link.
__attribute__((section("VGBUILD"), used, aligned(16))) const char VigrunBuildStamp[128] = {};
