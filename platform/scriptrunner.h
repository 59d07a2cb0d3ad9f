// Runs an installer script of the application's resources and reports how it
// ended as a system()-style status. The script gets an argument vector, never
// a shell text, and runs through pkexec only when it says it needs root.
// Any thread; run() blocks until the script has ended.
#pragma once

#include <QString>
#include <QStringList>

namespace ScriptRunner {

// Marker in the first lines of a script that must run as root.
inline constexpr char kRequiresRootMarker[] = "# requires-root";

// Status values, as system() gives them.
inline constexpr int kStatusSuccess = 0;
inline constexpr int kStatusRefused = 256;      // exit code 1, or pkexec dismissed / not authorised
inline constexpr int kStatusNotRun = 127 * 256; // missing script, start failure or crash

// True when one of the script's first lines is the root marker.
bool requiresRoot(const QString& script);

// Runs "/bin/sh script args..." (or "pkexec /bin/sh script args..." for a
// root script) and waits for it. Exit code n gives n * 256; pkexec's 126
// (dismissed) and 127 (not authorised) give 256; a missing script, a failed
// start or a crash gives 32512.
// The script's standard output and error still reach ours. When reason is
// given, it receives the last line the script wrote to its standard error,
// without a leading "<script name>: ", or an empty text: a script that fails
// says why there, in words meant for the user.
int run(const QString& script, const QStringList& args, QString* reason = nullptr);

} // namespace ScriptRunner
