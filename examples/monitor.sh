#!/bin/sh
# Plain unattended monitoring, for the systemd unit (copied as tv.sh into
# the unit's working folder) or a console login: TELVIG monitors with the
# configuration in this folder and is started again after a ring-switch or
# automatic-abort exit. The configuration abort (exit 255) ends the script
# normally; any other failure ends it with TELVIG's code, so the unit
# starts it again.
config=${TELVIGIL_CONFIG:-LINEX.CFG}
telvig=${TELVIG:-telvig}
while :; do
  "$telvig" "/C:$config" /G:M
  code=$?
  case $code in
    0 | 255) exit 0 ;;
    1[1-9] | 2[1-9] | 3[1-9] | 25[1-3]) sleep 1 ;;
    *) exit "$code" ;;
  esac
done
