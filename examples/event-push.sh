#!/bin/sh
# A push message for each TELVIG event, to a self-hosted notification
# service that takes a plain-text POST (ntfy, or any web hook that does):
#
#   export TELVIGIL_ON_EVENT="/path/to/event-push.sh https://ntfy.example.net/telvig"
#
# TELVIG runs this in the background with the facts in TELVIGIL_* variables
# and ends it after 30 s. The caller's name comes from the telephone
# network: it only ever goes into the message body, as data.
set -eu
url=${1:?usage: event-push.sh URL}

case ${TELVIGIL_EVENT:-} in
  ring)
    # At once, while the phone still rings.
    text="Ringing${TELVIGIL_PATTERN:+ on $TELVIGIL_PATTERN}"
    [ -n "${TELVIGIL_NUMBER:-}" ] && text="$text, from $TELVIGIL_NUMBER ${TELVIGIL_NAME:-}"
    ;;
  call)
    # The ring said who it was; afterwards only what is worth a second look.
    if [ "${TELVIGIL_TAKEN:-}" = blocked ]; then
      text="Blocked call"
    elif [ "${TELVIGIL_ANSWERING_MACHINE:-no}" = yes ]; then
      text="Message on $TELVIGIL_PATTERN ($TELVIGIL_RINGS rings, answering machine)"
    else
      exit 0
    fi
    [ -n "${TELVIGIL_NUMBER:-}" ] && text="$text, from $TELVIGIL_NUMBER ${TELVIGIL_NAME:-}"
    ;;
  forwarding) text="Forwarding $TELVIGIL_FORWARDING ${TELVIGIL_NUMBER:-}" ;;
  notify) text="Notification to $TELVIGIL_NUMBER: $TELVIGIL_RESULT (attempt $TELVIGIL_ATTEMPT)" ;;
  wakeup) text="Wake-up call ${TELVIGIL_NUMBER:-(local alarm)}" ;;
  abort) text="TELVIG ends with exit code $TELVIGIL_EXIT_CODE ($TELVIGIL_REASON)" ;;
  *) exit 0 ;;
esac

printf '%s at %s\n' "$text" "$TELVIGIL_TIME" |
  curl --silent --show-error --fail --max-time 20 --data-binary @- "$url" >/dev/null
