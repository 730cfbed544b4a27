#!/usr/bin/env bash
# The program started by an automation client with "-rot T" on a private
# session bus: its object appears under the running-object bus name, answers
# gdbus, and releasing it ends the program with exit status 0. Then the bus
# starts the program itself for a client of the service
# "com.kavrel.Vantorique" (a service file naming the program).
# Arguments: the program.
set -euo pipefail
program=$1
home=$(mktemp -d)
bus_pid=
program_pid=
cleanup() {
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null || true
  [ -n "$bus_pid" ] && kill "$bus_pid" 2>/dev/null || true
  rm -rf "$home"
}
trap cleanup EXIT
export XDG_CONFIG_HOME=$home/config XDG_RUNTIME_DIR=$home/run QT_QPA_PLATFORM=offscreen
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"
mkdir -p "$home/services"
printf '[D-BUS Service]\nName=com.kavrel.Vantorique\nExec=%s\n' "$program" > "$home/services/com.kavrel.Vantorique.service"
cat > "$home/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=$home</listen>
  <servicedir>$home/services</servicedir>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
{ read -r DBUS_SESSION_BUS_ADDRESS; read -r bus_pid; } < <(dbus-daemon --config-file="$home/bus.conf" --fork --print-address=1 --print-pid=1)
export DBUS_SESSION_BUS_ADDRESS
name=com.kavrel.Rot.Vantorique_3aClient_2d7
"$program" -rot Client-7 &
program_pid=$!
found=
for _ in $(seq 1 900); do
  if gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.ListNames | grep -q "'$name'"; then
    found=1
    break
  fi
  kill -0 "$program_pid" 2>/dev/null || { echo "rot: the program ended early" >&2; exit 1; }
  sleep 0.1
done
[ -n "$found" ] || { echo "rot: $name did not appear" >&2; exit 1; }
call() { gdbus call --session --dest "$name" --object-path /com/kavrel/Vantorique/Rot --method "com.kavrel.Vantorique.Intf.$1" "${@:2}"; }
answer=$(call CheckActionVersion 430)
[ "$answer" = "(true,)" ] || { echo "rot: CheckActionVersion answered $answer" >&2; exit 1; }
call IndicateApp Client 0 >/dev/null
call Release >/dev/null
status=0
timeout 60 tail --pid="$program_pid" -f /dev/null || { echo "rot: the program did not end" >&2; exit 1; }
wait "$program_pid" || status=$?
program_pid=
if [ "$status" -ne 0 ]; then
  echo "rot: the program ended with status $status" >&2
  exit 1
fi
echo "rot: ok"

# Started by the bus: the factory answers with the path of a new object.
answer=$(timeout 120 gdbus call --session --timeout 110 --dest com.kavrel.Vantorique --object-path /com/kavrel/Vantorique \
  --method com.kavrel.Vantorique.CreateObject "uint32 3")
case "$answer" in
  "(objectpath '/com/kavrel/Vantorique/Object"*) ;;
  *) echo "rot: the bus-started program answered '$answer'" >&2; exit 1 ;;
esac
started=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
  --method org.freedesktop.DBus.GetConnectionUnixProcessID com.kavrel.Vantorique | sed 's/.* \([0-9]*\),.*/\1/')
kill -TERM "$started"
timeout 60 tail --pid="$started" -f /dev/null || { echo "rot: the bus-started program did not end" >&2; exit 1; }
echo "activation: ok"
