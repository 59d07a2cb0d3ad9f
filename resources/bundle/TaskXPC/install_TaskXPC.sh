#!/bin/sh
# Installs the task daemon that fires scheduled recordings, for this user
# only: as a systemd user service when the user's service manager answers,
# otherwise as an autostart entry of the desktop session, started at once.
# Runs as the user; needs no administrator rights.
# $1: the application folder, which holds VEZAdozAduzor.
# Returns once the result is known. Exit 0: the daemon answers. Exit 1: it
# does not answer within 5 s. Exit 2: the daemon program is missing.
# A failure's last line on standard error is shown to the user as it stands
# (after the "$me: ").

me="install_TaskXPC.sh"
D="$1/VEZAdozAduzor"
service=com.qz.vezadozaduzor
config=${XDG_CONFIG_HOME:-$HOME/.config}

if [ ! -x "$D" ]; then
  echo "$me: The task daemon is missing from the program's folder ($D). Install the program again." >&2
  exit 2
fi

# The program's path as one word of a systemd command line: quoted, with
# "\", '"', "%" and "$" escaped.
systemd_word() {
  printf '"%s"' "$(printf '%s' "$1" | sed -e 's/\\/\\\\/g' -e 's/"/\\"/g' -e 's/%/%%/g' -e 's/\$/$$/g')"
}

# The same for the Exec key of a desktop entry: quoted, with "\", '"', "`"
# and "$" escaped, the backslashes doubled once more for the key's own
# escapes, and "%" written "%%".
desktop_word() {
  printf '"%s"' "$(printf '%s' "$1" | sed -e 's/\\/\\\\\\\\/g' -e 's/"/\\\\"/g' -e 's/`/\\\\`/g' \
    -e 's/\$/\\\\$/g' -e 's/%/%%/g')"
}

has_systemd_user() {
  command -v systemctl >/dev/null 2>&1 && systemctl --user show-environment >/dev/null 2>&1
}

if has_systemd_user; then
  unit_dir="$config/systemd/user"
  mkdir -p "$unit_dir" || exit 1
  cat >"$unit_dir/$service.service" <<UNIT
[Unit]
Description=Scheduled recordings of the screen recorder

[Service]
ExecStart=$(systemd_word "$D")
Restart=on-failure
# The program the daemon starts for a due task outlives a restart of the daemon.
KillMode=process

[Install]
WantedBy=default.target
UNIT
  # One daemon only: an earlier installation through the session's autostart
  # gives way to the service.
  rm -f "$config/autostart/$service.desktop"
  "$D" --quit
  # The daemon starts the program for a task that falls due while it is closed: it needs
  # the session's display and bus, which a service does not have by itself.
  systemctl --user import-environment DISPLAY XAUTHORITY XDG_RUNTIME_DIR DBUS_SESSION_BUS_ADDRESS
  systemctl --user daemon-reload
  systemctl --user enable "$service.service"
  systemctl --user restart "$service.service"
else
  autostart="$config/autostart"
  mkdir -p "$autostart" || exit 1
  cat >"$autostart/$service.desktop" <<ENTRY
[Desktop Entry]
Type=Application
Name=Screen recorder task daemon
Comment=Fires the scheduled recordings of the screen recorder
Exec=$(desktop_word "$D")
NoDisplay=true
Terminal=false
ENTRY
  "$D" --quit
  setsid "$D" </dev/null >/dev/null 2>&1 &
fi

i=0
while [ "$i" -lt 25 ]; do              # at most 5 s
  "$D" --ping && exit 0
  sleep 0.2
  i=$((i + 1))
done
echo "$me: The task daemon was installed but does not answer." >&2
exit 1
