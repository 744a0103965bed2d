#!/usr/bin/env bash
# pos-cmd.exe under Wine as the shell scripts call pos-cmd: the Unix paths given to --datos and --ca
# become the paths Wine shows for them (the machine's root is drive Z:).
#   pos-cmd-wine.sh WINE-CORRER PREFIJO POS-CMD.EXE [pos-cmd's arguments...]
set -euo pipefail
correr=$1 prefijo=$2 exe=$3
shift 3
args=()
while [ $# -gt 0 ]; do
  args+=("$1")
  if { [ "$1" = --datos ] || [ "$1" = --ca ]; } && [ $# -gt 1 ]; then
    shift
    case "$1" in /*) args+=("Z:$1") ;; *) args+=("$1") ;; esac
  fi
  shift
done
exec "$correr" "$prefijo" "$exe" "${args[@]}"
