#!/bin/sh
# A mail for each call the answering machine took (and for an abort), sent
# with the system's sendmail; with "ring" after the address also one at once
# for each call while it rings:
#
#   export TELVIGIL_ON_EVENT="/path/to/event-mail.sh you@example.net"
#   export TELVIGIL_ON_EVENT="/path/to/event-mail.sh you@example.net ring"
#
# TELVIG runs this in the background with the facts in TELVIGIL_* variables
# and ends it after 30 s. The caller's number and name come from the
# telephone network: they stay in the body, never in a header.
set -eu
to=${1:?usage: event-mail.sh ADDRESS [ring]}
rings=${2:-}

case ${TELVIGIL_EVENT:-} in
  ring) [ "$rings" = ring ] || exit 0
        subject="Telvigil: the phone rings${TELVIGIL_PATTERN:+ on line $TELVIGIL_PATTERN}" ;;
  call) [ "${TELVIGIL_ANSWERING_MACHINE:-no}" = yes ] || exit 0
        subject="Telvigil: a message on line $TELVIGIL_PATTERN" ;;
  abort) subject="Telvigil: monitoring ended (exit code $TELVIGIL_EXIT_CODE)" ;;
  *) exit 0 ;;
esac

{
  printf 'To: %s\n' "$to"
  printf 'Subject: %s\n' "$subject"
  printf 'Content-Type: text/plain; charset=us-ascii\n\n'
  env | grep '^TELVIGIL_' | sort
} | /usr/sbin/sendmail -i -- "$to"
