#pragma once
// The one place that includes the engine's header: the keying entry points
// (sqlite3_key_v2) are declared only when SQLITE_HAS_CODEC is defined.
#ifndef SQLITE_HAS_CODEC
#define SQLITE_HAS_CODEC 1
#endif
#include <sqlcipher/sqlite3.h>
