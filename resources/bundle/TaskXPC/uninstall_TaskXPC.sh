#!/bin/sh
# Removes the task daemon that install_TaskXPC.sh installed (the systemd
# user service or the autostart entry) and stops it. The stored tasks and
# the daemon's log stay, so installing again keeps the tasks.
# Runs as the user; needs no administrator rights.
# $1: the application folder, which holds VEZAdozAduzor.
# Returns once the result is known. Exit 0: no daemon answers any more.
# Exit 1: a daemon still answers after 5 s.

me="uninstall_TaskXPC.sh"
D="$1/VEZAdozAduzor"
service=com.qz.vezadozaduzor
config=${XDG_CONFIG_HOME:-$HOME/.config}

if command -v systemctl >/dev/null 2>&1 && systemctl --user show-environment >/dev/null 2>&1; then
  systemctl --user disable --now "$service.service" >/dev/null 2>&1
  rm -f "$config/systemd/user/$service.service"
  systemctl --user daemon-reload
else
  rm -f "$config/systemd/user/$service.service"
fi
rm -f "$config/autostart/$service.desktop"

if [ ! -x "$D" ]; then
  echo "$me: the task daemon's program is missing ($D); nothing is left to stop."
  exit 0
fi
"$D" --quit

i=0
while [ "$i" -lt 25 ]; do              # at most 5 s
  "$D" --ping || exit 0
  sleep 0.2
  i=$((i + 1))
done
echo "$me: The task daemon is still running." >&2
exit 1
