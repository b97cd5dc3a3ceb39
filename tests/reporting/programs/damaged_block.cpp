// A library data block that is no block: DAMAGE 1 spoils the magic word, 2 the compressed options.
#include <cstdint>

#if DAMAGE == 1
#define MAGIC 0x10, 0xAB, 0x0F, 0x11
#else
#define MAGIC 0x10, 0xAB, 0x0F, 0x10
#endif

__attribute__((section("VGDATA"), used, aligned(16), visibility("hidden")))
extern const unsigned char vigrun_data_block[] = {MAGIC, 0x85, 0x17, 16, 0, 8, 0, 0, 0, 0, 0, 0, 0,
                                                  0xDE, 0xAD, 0xBE, 0xEF, 0x01, 0x02, 0x03, 0x04};
