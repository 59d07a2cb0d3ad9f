#!/bin/sh
# Makes sure this user's sound server runs, so that system sound can be
# recorded from the monitor of the default output, which PulseAudio and
# PipeWire's pulse server both offer. Nothing is installed and the user's
# sound set-up is left as it is: no sinks, no loopbacks, no new default.
# Runs as the user; needs no administrator rights.
# $1: the application folder (unused).
# Exit 0: a sound server answers. Exit 1: none is installed or none came up.
# A failure's last line on standard error is shown to the user as it stands
# (after the "$me: "), so it says in plain words what to install or do.

me="install_AudioDriver.sh"

answers() {
  pactl info >/dev/null 2>&1
}

# A server that was just started takes a moment to open its socket.
wait_for_server() {
  i=0
  while [ "$i" -lt 100 ]; do          # at most 10 s
    answers && return 0
    sleep 0.1
    i=$((i + 1))
  done
  return 1
}

if ! command -v pactl >/dev/null 2>&1; then
  echo "$me: The sound server cannot be reached because its control tool pactl is missing. Install the package pulseaudio-utils, then try again." >&2
  exit 1
fi

if answers; then
  echo "$me: the sound server is running; nothing to do."
  exit 0
fi

has_systemd_user() {
  command -v systemctl >/dev/null 2>&1 && systemctl --user show-environment >/dev/null 2>&1
}

# The user's service manager knows which server this user chose: start the
# one that is enabled, never switch to another.
if has_systemd_user; then
  for unit in pipewire-pulse.socket pipewire-pulse.service pulseaudio.socket pulseaudio.service; do
    if systemctl --user is-enabled --quiet "$unit" 2>/dev/null; then
      echo "$me: starting $unit for this user."
      systemctl --user start "$unit" 2>&1
      # A socket unit starts its service on the first connection.
      if wait_for_server; then
        echo "$me: the sound server is running."
        exit 0
      fi
    fi
  done
fi

if command -v pulseaudio >/dev/null 2>&1; then
  echo "$me: starting PulseAudio for this user."
  # --start daemonises with the user's own configuration and returns once
  # the daemon is up; it does nothing when one already runs.
  pulseaudio --start 2>&1
elif command -v pipewire-pulse >/dev/null 2>&1; then
  echo "$me: starting PipeWire's pulse server for this user."
  if command -v pipewire >/dev/null 2>&1 && ! pgrep -u "$(id -u)" -x pipewire >/dev/null 2>&1; then
    nohup setsid pipewire >/dev/null 2>&1 &
  fi
  if command -v wireplumber >/dev/null 2>&1 && ! pgrep -u "$(id -u)" -x wireplumber >/dev/null 2>&1; then
    nohup setsid wireplumber >/dev/null 2>&1 &
  fi
  nohup setsid pipewire-pulse >/dev/null 2>&1 &
else
  echo "$me: No sound server is installed. Install the package pulseaudio (or pipewire-pulse), then try again." >&2
  exit 1
fi

if wait_for_server; then
  echo "$me: the sound server is running."
  exit 0
fi
echo "$me: The sound server did not start, so system sound cannot be recorded. Its own log (journalctl --user, or pulseaudio -v) tells why." >&2
exit 1
