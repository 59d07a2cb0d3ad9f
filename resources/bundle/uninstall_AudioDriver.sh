#!/bin/sh
# Nothing was installed for system sound: it is recorded from the monitor of
# the default output, which belongs to the user's sound server. So nothing is
# removed and the user's sound set-up stays exactly as it is.
# Runs as the user; needs no administrator rights.
# $1: the application folder (unused).
echo "uninstall_AudioDriver.sh: nothing to remove; system sound comes from the sound server's own monitor of the default output, which is left as it is."
exit 0
