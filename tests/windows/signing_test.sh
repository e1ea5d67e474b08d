#!/usr/bin/env bash
# Signs a copy of the driver package with scripts/sign.sh and checks the signatures with
# osslsigncode verify: both modules verify against the test certificate (once signed, and again
# after signing a second time, with still one signature), while an unsigned module and a signed
# one changed by one byte do not.
# Usage: signing_test.sh SOURCE_DIR PACKAGE_DIR WORK_DIR
set -euo pipefail
source_dir=$1
package=$2
work=$3
rm -rf "$work"
mkdir -p "$work"
cp "$package/ZAVOLFXAPO.dll" "$package/ZAVOFXCOMPONENTS.dll" "$work/"
cp "$work/ZAVOLFXAPO.dll" "$work/unsigned.dll"
export ZAVO_SIGNING_DIR=$work/signing

failures=0
check() {  # check DESCRIPTION EXPECTED_STATUS FILE
  local status=0
  osslsigncode verify -CAfile "$ZAVO_SIGNING_DIR/test-signing.pem" -in "$3" >"$work/verify.log" 2>&1 || status=$?
  if { [ "$2" = ok ] && [ $status -ne 0 ]; } || { [ "$2" = refused ] && [ $status -eq 0 ]; }; then
    echo "FAILED: $1 (osslsigncode verify status $status)"
    cat "$work/verify.log"
    failures=$((failures + 1))
  else
    echo "ok: $1"
  fi
}

"$source_dir/scripts/sign.sh" "$work"
for module in ZAVOLFXAPO.dll ZAVOFXCOMPONENTS.dll; do check "$module verifies" ok "$work/$module"; done
check "an unsigned module is refused" refused "$work/unsigned.dll"

"$source_dir/scripts/sign.sh" "$work" >/dev/null
check "ZAVOLFXAPO.dll signed twice verifies" ok "$work/ZAVOLFXAPO.dll"
if ! grep -q "Number of verified signatures: 1" "$work/verify.log"; then
  echo "FAILED: signing twice left more than one signature"
  failures=$((failures + 1))
fi

# One byte of the code changed after signing breaks the digest.
cp "$work/ZAVOLFXAPO.dll" "$work/changed.dll"
printf '\x5a' | dd of="$work/changed.dll" bs=1 seek=4100 conv=notrunc status=none
check "a changed module is refused" refused "$work/changed.dll"

passed=$((5 - failures))
echo "$passed passed, $failures failed"
[ $failures -eq 0 ]
