#!/bin/sh
# Nothing was installed for system sound (it is the monitor of the default
# output, which belongs to the user's sound server): nothing to remove.
# $1: the application folder (unused).
exit 0
