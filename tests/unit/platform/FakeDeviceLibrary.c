/* A device library that only answers the loader's questions, built three ways: complete,
 * with an Init that fails, and without one export. */
#include <stdint.h>

int Debug(int level) { return level; }
#ifdef FAKE_NOINIT
int Init(int reserved) { return reserved - 7; }
#else
int Init(int reserved) { return reserved + 1; }
#endif
int End(void) { return 1; }
int RequestGetDeviceCount(void) { return 0; }
int DeleteRequestFromUnitId(void) { return 1; }
int DeleteRequestFromHandle(void) { return 1; }
int RequestWrite(void) { return 0; }
int RequestWriteOne(void) { return 0; }
int RequestStatusWrite(void) { return 0; }
int RequestStatusGet(void) { return 0; }
int RequestAsyncRead(void) { return 0; }
#ifndef FAKE_MISSING
int RequestStatusSetFeature(void) { return 0; }
#endif
