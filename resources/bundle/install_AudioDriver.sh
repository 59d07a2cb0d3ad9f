#!/bin/sh
# System sound is recorded from the monitor of the default output, which the
# sound server (PulseAudio, or PipeWire's pulse server) always offers: nothing
# is installed. Succeeds when the sound server answers, so the caller checks
# the source again at once otherwise.
# $1: the application folder (unused).
if pactl info >/dev/null 2>&1; then
  exit 0
fi
exit 1
