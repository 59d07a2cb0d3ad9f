// Process-wide logging: printf-style lines with time, process and thread id,
// level and module. Safe to call from any thread; lines written before
// SetLogfile are kept in memory and flushed into the file when it is set.
#pragma once

// Writes one line. level 1 is progress, 2 a failure. A null module prints as
// "(null)"; a null fmt writes nothing.
void Log(const char* module, int level, const char* fmt, ...) __attribute__((format(printf, 3, 4)));

// Lines with a level below n are dropped. The default is 1.
void SetLogLevel(int n);

// Opens path (local 8-bit) for appending, creating missing parent folders,
// and writes the lines buffered so far. A later call switches files.
// When it cannot be opened, the buffer and later lines go to stderr.
void SetLogfile(const char* path);

// Tests only: closes the file, forgets the buffer and restores the defaults.
void LogResetForTest();
