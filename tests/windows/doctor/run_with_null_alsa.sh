#!/usr/bin/env bash
# Runs a command with HOME in a folder of its own whose .asoundrc makes ALSA's default device the
# null device, so that Wine's ALSA driver lists one active render endpoint (and one capture
# endpoint) with a real mix format on a machine without sound hardware.
# Usage: run_with_null_alsa.sh HOME_DIR COMMAND [ARGS...]
set -euo pipefail
home=$1
shift
mkdir -p "$home"
printf 'pcm.!default { type null }\n' >"$home/.asoundrc"
export HOME=$home
exec "$@"
