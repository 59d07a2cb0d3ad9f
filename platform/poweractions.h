// Shuts the computer down or puts it to sleep through logind, falling back to
// systemctl. A dry-run mode only records the requests, for tests and CI.
// Any thread.
#pragma once

#include <QStringList>

namespace PowerActions {

// In dry-run mode nothing is asked of the system; each request is logged as
// "dry-run: shutdown" or "dry-run: sleep" and kept in dryRunRequests().
void setDryRun(bool on);
bool isDryRun();
QStringList dryRunRequests();   // "shutdown" / "sleep", in order
void clearDryRunRequests();

// True when the request was handed to the system (or recorded in dry-run). Outside
// dry-run, a process of a test run (the sandbox's OVTEST_SANDBOX set) is always refused.
bool powerOff();
bool suspend();

} // namespace PowerActions
